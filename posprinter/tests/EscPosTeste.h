// Test helpers for the ESC/POS generators: hexadecimal byte texts, tables of cases run on a fresh
// component each, and a printer scripted on a pseudo-terminal that answers each query it recognises.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/tests/support/TestSupport.h"
#include "posprinter/PerifPosPrinter.h"
#include "posprinter/PerifPosPrinterClass.h"

namespace printertest {

// "1B 21 20" to its bytes; blanks between the pairs are optional.
inline std::string B(std::string_view hex) {
    auto valor = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        throw std::invalid_argument("not a hex digit in test bytes");
    };
    std::string r;
    for (size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        if (i + 1 >= hex.size()) throw std::invalid_argument("odd hex digits in test bytes");
        r += static_cast<char>(valor(hex[i]) * 16 + valor(hex[i + 1]));
        i += 2;
    }
    return r;
}

// Bytes as "1B 21 20" (or, with another `entre`, "1B2120"), so that a failing comparison shows where
// the bytes differ.
inline std::string H(std::string_view bytes, std::string_view entre = " ") {
    static const char* digitos = "0123456789ABCDEF";
    std::string r;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!r.empty()) r += entre;
        r += digitos[b >> 4];
        r += digitos[b & 0x0F];
    }
    return r;
}

// `hex` written `n` times, blank-separated.
inline std::string Rep(std::string_view hex, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) {
        if (!r.empty()) r += ' ';
        r += hex;
    }
    return r;
}

// The ESC/POS command table, field by field in declared order, as hexadecimal text.
inline std::vector<std::pair<std::string, std::string>> TabelaEscPos() {
    return {
        {"Beep", "1B 28 41 05 00 61 64 01 32 32"},
        {"AlinhadoCentro", "1B 61 01"},
        {"AlinhadoDireita", "1B 61 02"},
        {"AlinhadoEsquerda", "1B 61 00"},
        {"CorteParcial", "1D 56 01"},
        {"DesligaAlturaDupla", "1D 21 00"},
        {"DesligaInvertido", "1D 42 00"},
        {"DesligaModoPagina", "1B 53"},
        {"EspacoEntreLinhasPadrao", "1B 32"},
        {"ImprimePagina", "1B 0C"},
        {"LigaAlturaDupla", "1D 21 01"},
        {"LigaInvertido", "1D 42 01"},
        {"FonteNormal", "1B 21 00"},
        {"LigaCondensado", "0F"},
        {"CorteTotal", "1D 56 00"},
        {"EspacoEntreLinhas", "1B 33"},
        {"LigaExpandido", "1D 21 10"},
        {"DesligaCondensado", "12"},
        {"DesligaExpandido", "1D 21 00"},
        {"DesligaItalico", ""},
        {"DesligaNegrito", "1B 45 00"},
        {"DesligaSublinhado", "1B 2D 00"},
        {"FonteA", "1B 4D 00"},
        {"FonteB", "1B 4D 01"},
        {"LigaItalico", ""},
        {"LigaModoPagina", "1B 4C"},
        {"LigaNegrito", "1B 45 01"},
        {"LigaSublinhado", "1B 2D 01"},
        {"PuloDeLinha", "0A"},
        {"PuloDePagina", "0C"},
        {"Zera", "1B 40"},
    };
}

// The fields of a command table in declared order.
inline std::vector<std::string> Campos(const perif::TPerifPosComandos& c) {
    return {
        c.Beep,
        c.AlinhadoCentro,
        c.AlinhadoDireita,
        c.AlinhadoEsquerda,
        c.CorteParcial,
        c.DesligaAlturaDupla,
        c.DesligaInvertido,
        c.DesligaModoPagina,
        c.EspacoEntreLinhasPadrao,
        c.ImprimePagina,
        c.LigaAlturaDupla,
        c.LigaInvertido,
        c.FonteNormal,
        c.LigaCondensado,
        c.CorteTotal,
        c.EspacoEntreLinhas,
        c.LigaExpandido,
        c.DesligaCondensado,
        c.DesligaExpandido,
        c.DesligaItalico,
        c.DesligaNegrito,
        c.DesligaSublinhado,
        c.FonteA,
        c.FonteB,
        c.LigaItalico,
        c.LigaModoPagina,
        c.LigaNegrito,
        c.LigaSublinhado,
        c.PuloDeLinha,
        c.PuloDePagina,
        c.Zera,
    };
}

// The command table against `esperado`: each field's name and its bytes as hexadecimal text, in
// declared order.
inline void ConferirTabela(const perif::TPerifPosComandos& cmd,
                           const std::vector<std::pair<std::string, std::string>>& esperado) {
    const std::vector<std::string> campos = Campos(cmd);
    ASSERT_EQ(campos.size(), esperado.size());
    for (size_t i = 0; i < campos.size(); ++i) EXPECT_EQ(H(campos[i]), esperado[i].second) << esperado[i].first;
}

// Status conditions by name, in declared order, each followed by a blank.
inline std::string Nomes(const perif::TPerifPosPrinterStatus& s) {
    std::string r;
    for (int i = perif::stErro; i <= perif::stBOF; ++i) {
        const auto st = static_cast<perif::TPerifPosTipoStatus>(i);
        if (s.Contem(st)) r += perif::NomeStatus(st) + " ";
    }
    return r;
}

// Runs `executar`, which must raise `Excecao` with `mensagem`; `caso` names it in a failure.
template <typename Excecao = perif::EPosPrinterException>
void EsperarErro(const std::function<void()>& executar, const std::string& mensagem, const std::string& caso = "") {
    try {
        executar();
        ADD_FAILURE() << caso << ": nothing raised";
    } catch (const Excecao& ex) {
        EXPECT_EQ(std::string(ex.what()), mensagem) << caso;
    }
}

// ---- tables of cases, each on a fresh component ----

// A fresh component of `modelo`, so that no setting leaks from one case into the next.
struct Gerador {
    explicit Gerador(perif::TPerifPosPrinterModelo modelo) { pp.SetModelo(modelo); }
    perif::TPerifPosPrinter pp;
    perif::TPerifPosPrinterClass& g() { return pp.PosPrinter(); }
};

inline void KeyCodes(perif::TPerifPosPrinter& pp, uint8_t kc1, uint8_t kc2) {
    pp.ConfigLogo().KeyCode1 = kc1;
    pp.ConfigLogo().KeyCode2 = kc2;
}

inline void Qr(perif::TPerifPosPrinter& pp, int tipo, int largura, int erro) {
    pp.ConfigQRCode().SetTipo(tipo);
    pp.ConfigQRCode().SetLarguraModulo(largura);
    pp.ConfigQRCode().SetErrorLevel(erro);
}

using Ajuste = std::function<void(perif::TPerifPosPrinter&)>;
using Geracao = std::function<perif::ByteString(perif::TPerifPosPrinter&, perif::TPerifPosPrinterClass&)>;
using Execucao = std::function<void(perif::TPerifPosPrinter&, perif::TPerifPosPrinterClass&)>;

// Tag text decoded by the component into the generator's bytes, after `Preparar` set the component.
struct CasoTag {
    const char* Texto;
    std::string Esperado;
    Ajuste Preparar = nullptr;
};

// An operation called directly on the generator, with the component's settings of the case.
struct CasoCmd {
    const char* Nome;
    Geracao Gerar;
    std::string Esperado;
};

// Input an operation cannot hold, and the message refusing it.
struct CasoErro {
    const char* Nome;
    Execucao Executar;
    std::string Mensagem;
};

// The same cases where each names its own model.
struct CasoTagModelo {
    perif::TPerifPosPrinterModelo Modelo;
    const char* Texto;
    std::string Esperado;
    Ajuste Preparar = nullptr;
};
struct CasoCmdModelo {
    perif::TPerifPosPrinterModelo Modelo;
    const char* Nome;
    Geracao Gerar;
    std::string Esperado;
};
struct CasoErroModelo {
    perif::TPerifPosPrinterModelo Modelo;
    const char* Nome;
    Execucao Executar;
    std::string Mensagem;
};

inline void Conferir(perif::TPerifPosPrinterModelo modelo, const CasoTag& caso) {
    Gerador e(modelo);
    if (caso.Preparar) caso.Preparar(e.pp);
    EXPECT_EQ(H(e.pp.DecodificarTexto(caso.Texto)), caso.Esperado) << e.g().ModeloStr() << " " << caso.Texto;
}

inline void Conferir(perif::TPerifPosPrinterModelo modelo, const CasoCmd& caso) {
    Gerador e(modelo);
    EXPECT_EQ(H(caso.Gerar(e.pp, e.g())), caso.Esperado) << e.g().ModeloStr() << ": " << caso.Nome;
}

inline void Conferir(perif::TPerifPosPrinterModelo modelo, const CasoErro& caso) {
    Gerador e(modelo);
    EsperarErro([&] { caso.Executar(e.pp, e.g()); }, caso.Mensagem, e.g().ModeloStr() + ": " + caso.Nome);
}

template <typename Caso>
void Conferir(perif::TPerifPosPrinterModelo modelo, const std::vector<Caso>& casos) {
    for (const Caso& caso : casos) Conferir(modelo, caso);
}

inline void Conferir(const CasoTagModelo& c) { Conferir(c.Modelo, CasoTag{c.Texto, c.Esperado, c.Preparar}); }
inline void Conferir(const CasoCmdModelo& c) { Conferir(c.Modelo, CasoCmd{c.Nome, c.Gerar, c.Esperado}); }
inline void Conferir(const CasoErroModelo& c) { Conferir(c.Modelo, CasoErro{c.Nome, c.Executar, c.Mensagem}); }

template <typename Caso>
void Conferir(const std::vector<Caso>& casos) {
    for (const Caso& caso : casos) Conferir(caso);
}

// ---- tables as parameterised tests: each row a test of its own, named after the row ----

inline std::string Descricao(const CasoTag& c) { return c.Texto; }
inline std::string Descricao(const CasoCmd& c) { return c.Nome; }
inline std::string Descricao(const CasoErro& c) { return c.Nome; }
inline std::string Descricao(const CasoTagModelo& c) { return perif::NomeModelo(c.Modelo) + " " + c.Texto; }
inline std::string Descricao(const CasoCmdModelo& c) { return perif::NomeModelo(c.Modelo) + " " + c.Nome; }
inline std::string Descricao(const CasoErroModelo& c) { return perif::NomeModelo(c.Modelo) + " " + c.Nome; }

inline void PrintTo(const CasoTag& c, std::ostream* os) { *os << Descricao(c); }
inline void PrintTo(const CasoCmd& c, std::ostream* os) { *os << Descricao(c); }
inline void PrintTo(const CasoErro& c, std::ostream* os) { *os << Descricao(c); }
inline void PrintTo(const CasoTagModelo& c, std::ostream* os) { *os << Descricao(c); }
inline void PrintTo(const CasoCmdModelo& c, std::ostream* os) { *os << Descricao(c); }
inline void PrintTo(const CasoErroModelo& c, std::ostream* os) { *os << Descricao(c); }

// The row's number, then the letters and digits of its description with every other run of
// characters as one "_": "07_e_n_". The number keeps rows of the same text apart.
template <typename Caso>
std::string NomeDoTeste(const ::testing::TestParamInfo<Caso>& info) {
    std::string nome = (info.index < 10 ? "0" : "") + std::to_string(info.index);
    for (char c : Descricao(info.param)) {
        const bool alfanumerico = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (alfanumerico) {
            nome += c;
        } else if (nome.back() != '_') {
            nome += '_';
        }
    }
    return nome;
}

// A printer on the far side of a pseudo-terminal. Each query it recognises is answered with the next
// of its scripted replies (the last one repeats); a reply of nullopt leaves the query unanswered, as a
// printer that stopped answering. Bytes that start no scripted query are kept apart (receipt text).
class ImpressoraSimulada {
public:
    ImpressoraSimulada() : thread_([this] { Rodar(); }) {}
    ~ImpressoraSimulada() {
        parar_ = true;
        thread_.join();
    }
    ImpressoraSimulada(const ImpressoraSimulada&) = delete;
    ImpressoraSimulada& operator=(const ImpressoraSimulada&) = delete;

    std::string Porta() const { return pty_.SlavePath(); }

    void Responder(std::string consulta, std::vector<std::optional<std::string>> respostas,
                   std::chrono::milliseconds atraso = std::chrono::milliseconds(0)) {
        std::lock_guard lock(mutex_);
        roteiro_[std::move(consulta)] = Roteiro{std::move(respostas), 0, atraso};
    }
    void Responder(std::string consulta, std::string resposta,
                   std::chrono::milliseconds atraso = std::chrono::milliseconds(0)) {
        Responder(std::move(consulta), std::vector<std::optional<std::string>>{std::move(resposta)}, atraso);
    }
    void Calar(std::string consulta) {
        Responder(std::move(consulta), std::vector<std::optional<std::string>>{std::nullopt});
    }

    // The recognised queries, in the order they arrived.
    std::vector<std::string> Consultas() const {
        std::lock_guard lock(mutex_);
        return consultas_;
    }
    std::string Outros() const {
        std::lock_guard lock(mutex_);
        return outros_;
    }

private:
    struct Roteiro {
        std::vector<std::optional<std::string>> Respostas;
        size_t Proxima = 0;
        std::chrono::milliseconds Atraso{0};
    };

    void Rodar() {
        std::string pendente;
        while (!parar_) {
            pendente += pty_.Read(std::chrono::milliseconds(20), std::chrono::milliseconds(1));
            while (!pendente.empty() && Atender(pendente)) {
            }
        }
    }

    // Answers or sets aside the start of `pendente`; false when it may be an incomplete query.
    bool Atender(std::string& pendente) {
        std::optional<std::string> resposta;
        std::chrono::milliseconds atraso{0};
        {
            std::lock_guard lock(mutex_);
            const std::string* achada = nullptr;
            bool prefixo = false;
            for (const auto& [consulta, roteiro] : roteiro_) {
                if (pendente.starts_with(consulta) && (!achada || consulta.size() > achada->size())) achada = &consulta;
                if (consulta.size() > pendente.size() && consulta.starts_with(pendente)) prefixo = true;
            }
            if (achada == nullptr) {
                if (prefixo) return false;
                outros_ += pendente.front();
                pendente.erase(0, 1);
                return true;
            }
            Roteiro& r = roteiro_[*achada];
            consultas_.push_back(*achada);
            pendente.erase(0, achada->size());
            if (!r.Respostas.empty()) {
                resposta = r.Respostas[std::min(r.Proxima, r.Respostas.size() - 1)];
                ++r.Proxima;
            }
            atraso = r.Atraso;
        }
        if (resposta) {
            if (atraso.count() > 0) std::this_thread::sleep_for(atraso);
            pty_.Write(*resposta);
        }
        return true;
    }

    testsupport::PtyPair pty_;
    mutable std::mutex mutex_;
    std::map<std::string, Roteiro> roteiro_;
    std::vector<std::string> consultas_;
    std::string outros_;
    std::atomic<bool> parar_{false};
    std::thread thread_;  // last: starts once everything above exists
};

// A component on the pseudo-terminal of a scripted printer, with a fake clock so pauses cost nothing.
class ImpressoraNaPty : public ::testing::Test {
protected:
    ImpressoraNaPty() : relogio_(clock_) {
        pp.SetPorta(impressora.Porta());
        // Short enough for quick silences, long enough for a loaded machine to answer.
        pp.Device().SetTimeOutMilissegundos(250);
    }

    // The component's log lines into `log_`.
    void CapturarLog() {
        pp.OnGravarLog = [this](const std::string& linha, bool&) { log_.push_back(linha); };
    }

    // An ESC/POS printer's answers to GS I: maker, firmware, model and serial number, and the
    // `recursos` byte (bit 1 cutter, bit 3 cheque station).
    void IdentidadeEscPos(uint8_t recursos, const std::string& firmware = "1.0",
                          const std::string& modelo = "TM-H6000", const std::string& serial = "1") {
        using namespace std::string_literals;
        impressora.Responder(B("1D 49 42"), "EPSON\0"s);
        impressora.Responder(B("1D 49 41"), firmware + '\0');
        impressora.Responder(B("1D 49 43"), modelo + '\0');
        impressora.Responder(B("1D 49 44"), serial + '\0');
        impressora.Responder(B("1D 49 32"), std::string(1, static_cast<char>(recursos)));
    }

    perif::FakeClock clock_;
    perif::ClockOverride relogio_;
    ImpressoraSimulada impressora;
    perif::TPerifPosPrinter pp;
    std::vector<std::string> log_;
};

}  // namespace printertest

namespace perif {

// Printer conditions by name in test failures.
inline void PrintTo(const TPerifPosPrinterStatus& status, std::ostream* os) {
    *os << "[";
    for (int i = stErro; i <= stBOF; ++i) {
        const auto st = static_cast<TPerifPosTipoStatus>(i);
        if (status.Contem(st)) *os << " " << NomeStatus(st);
    }
    *os << " ]";
}

}  // namespace perif
