#include "station/ImpressaoRaw.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/Log.h"
#include "platform/PrintQueue.h"
#include "station/Aplicacao.h"
#include "station/Dm.h"
#include "station/Mensagem.h"
#include "station/Registro.h"

namespace station {

namespace {

constexpr const char* kDocumento = "TA - NFC-e - Doc.";
constexpr const char* kNaoEncontrada = "Impressora não encontrada";
constexpr const char* kPodeAindaSerImpresso =
    "O comprovante pode ainda ser impresso: confira a impressora antes de pesar novamente";

struct FecharArquivo {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void ErroArquivo(const std::string& arquivo) {
    throw std::system_error(errno, std::generic_category(), arquivo);
}

// The operator is told `mensagem` (by default, that the printer cannot be reached); the log keeps
// why (a missing queue, a print service that did not answer, ...), on one line: the print service's
// reason has its line breaks named too.
void Avisar(const perif::PrintQueueError& e, const char* mensagem = kNaoEncontrada) {
    RegistrarNoLog("Impressão: " + perif::NomearControlesUtf8(e.what()));
    MostrarMensagem(mensagem);
}

}  // namespace

perif::ByteString LerArquivoCupom(const std::string& arquivo) {
    errno = 0;
    const std::unique_ptr<std::FILE, FecharArquivo> f(std::fopen(arquivo.c_str(), "rb"));
    if (!f) ErroArquivo(arquivo);
    perif::ByteString bytes;
    char bloco[8192];
    for (;;) {
        const size_t lidos = std::fread(bloco, 1, sizeof bloco, f.get());
        bytes.append(bloco, lidos);
        if (lidos < sizeof bloco) break;
    }
    if (std::ferror(f.get())) ErroArquivo(arquivo);
    return bytes;
}

void ImprimirArquivoRaw(const std::string& arquivo, const std::string& impressora) {
    std::string fila = impressora;
    if (fila.empty()) {
        if (dm == nullptr) throw std::logic_error("The data module does not exist");
        fila = dm->tblpath.Campo("nfce_porta_40").Texto();
    }

    std::optional<perif::RawPrintJob> job;
    try {
        job.emplace(fila, kDocumento);
    } catch (const perif::PrintQueueError& e) {
        Avisar(e);
        return;
    }
    // A file that cannot be read leaves through here; the job is then cancelled, so nothing prints.
    const perif::ByteString dados = LerArquivoCupom(arquivo);
    // The scheduler refuses a document without data; an empty file has nothing to print, so its job
    // is dropped without a word instead of passing for a missing printer.
    if (dados.empty()) return;
    try {
        job->Escrever(dados);
        // A receipt that printed although the print service's answer came late, or never.
        if (const std::string nota = job->Finalizar(); !nota.empty())
            RegistrarNoLog("Impressão: " + perif::NomearControlesUtf8(nota));
    } catch (const perif::PrintJobUncertain& e) {
        // Sent whole, but whether it prints is not known: the operator looks at the printer before the
        // goods are weighed again, instead of hearing of a missing printer.
        Avisar(e, kPodeAindaSerImpresso);
    } catch (const perif::PrintQueueError& e) {
        // The receipt did not reach the printer: the operator hears of it as of a missing printer.
        Avisar(e);
    }
}

}  // namespace station
