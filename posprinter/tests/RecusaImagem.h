// What RecusarImagemArquivo must keep to, checked on any text by printing it twice, with the refusal
// and without: the tag language itself finds the image blocks both times, so no second reading of
// the text is needed to know where the refused ones were.
#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/tests/support/TestSupport.h"
#include "posprinter/PerifPosPrinter.h"

namespace printertest {

// One text printed: the bytes, or the error when printing raised, and the names whose images were
// refused (their control bytes named, as the log writes them). Printed bytes can read like any
// error, so only `erro` tells the two apart.
struct Impressao {
    bool erro = false;
    std::string saida;
    std::vector<std::string> recusados;
};

// Prints `texto` with one ImprimirLinha on `pp`, set up by the caller with `arquivo` as its port.
inline Impressao Imprimir(perif::TPerifPosPrinter& pp, const std::filesystem::path& arquivo, const std::string& texto) {
    static const std::string kInicio = "ImprimirImagemArquivo( ";
    static const std::string kFim = " ) recusado";
    Impressao r;
    pp.OnGravarLog = [&r](const std::string& e, bool&) {
        if (e.starts_with(kInicio) && e.ends_with(kFim))
            r.recusados.push_back(e.substr(kInicio.size(), e.size() - kInicio.size() - kFim.size()));
    };
    try {
        pp.Ativar();
        pp.ImprimirLinha(texto);
        pp.Desativar();
        r.saida = testsupport::ReadFile(arquivo);
    } catch (const std::exception& e) {
        r.erro = true;
        r.saida = e.what();
    }
    pp.OnGravarLog = nullptr;
    return r;
}

// "" when the same text printed with the refusal (`com`) and without it (`sem`) agree with the
// refusal; else what went wrong. Without a refusal the two print the same. With one, the printing
// without it stops at that very name, looking for its file, unless the name is a file after all;
// the printing with it never looks for a file.
inline std::string ViolacaoDaRecusa(const Impressao& com, const Impressao& sem) {
    if (!sem.recusados.empty()) return "refused with the refusal off";
    if (com.recusados.empty()) {
        return com.erro == sem.erro && com.saida == sem.saida ? "" : "nothing refused, yet printed otherwise";
    }
    if (com.erro && com.saida.starts_with("Arquivo: ")) return "looked for a file: " + com.saida;
    const std::string& nome = com.recusados.front();
    // A name that is a file after all: without the refusal anything may happen.
    if (nome.find('[') == std::string::npos && std::filesystem::exists(nome)) return "";
    // An error's text ends at a NUL byte, as the name the file system is given does.
    const std::string ateNul = nome.substr(0, nome.find("[NUL]"));
    const std::string saida = perif::NomearControles(sem.saida);
    if (!sem.erro || saida.find(ateNul) == std::string::npos)
        return "without the refusal, printing did not stop at " + nome + ": " + saida;
    return "";
}

}  // namespace printertest
