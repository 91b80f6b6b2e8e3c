// The wait for a cheque, its cancellation and the CMC-7 read, against an ESC/POS printer with a
// cheque station scripted on a pseudo-terminal. The printer answers the queries; what the component
// prints is taken over through OnEnviarStringDevice, so it is seen whole and in order (each query
// discards the serial output the printer has not taken yet).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/EscPosTeste.h"

namespace {

using namespace std::string_literals;
using printertest::B;
using printertest::H;

constexpr std::chrono::year_month_day kData{std::chrono::year{2024}, std::chrono::May, std::chrono::day{20}};

const std::string kEot5 = B("10 04 05");
const std::string kEot8 = B("10 04 08 01");
const std::string kFsB = B("1C 62");

const std::string kInicializa = B("1B 32 1B 74 02");
const std::string kCarregaLendo = B(
    "1B 3D 01 1B 66 00 00 1B 4A 00 1C 28 66 08 00 00 FF 01 01 02 01 03 00 1C 61 30 01 "
    "1D 28 47 02 00 30 04 1D 28 47 02 00 54 01");
const std::string kLerCMC7 = B("1B 3D 01 1B 66 00 00 1B 4A 00 1C 28 66 08 00 00 FF 01 01 02 01 03 00 1C 61 30 01");
const std::string kEjeta = B("10 05 03 18 1B 53 1C 61 32 0C");
const std::string kPagina = B("1B 4C 1B 54 01 1B 32 1B 57 00 00 00 00 1C 02 5A 03");

// Replies of the cheque station to DLE EOT 5 and DLE EOT 8 1: waiting for a cheque (bit 3) that is not
// in yet (bit 5 set), a cheque at the top of the form (bit 5 clear), or nothing to wait for.
constexpr char kAguardando = 0x28;
constexpr char kNoTopo = 0x08;
constexpr char kParado = 0x20;

// The events in one letter each: X cancelled, C done, s sleep, I printing, L CMC-7 read.
char Letra(perif::TPerifPosOperacaoCheque op) { return "XCsIL"[op]; }
std::string Dormindo() { return std::string(10, 's'); }  // 500 ms in steps of 50 ms

class ChequeWait : public printertest::ImpressoraNaPty {
protected:
    ChequeWait() {
        pp.SetModelo(perif::ppEscPosEpson);
        IdentidadeEscPos(0x0A);  // cutter, cheque station and MICR
        impressora.Responder(B("10 04 01"), "\x16"s);
        impressora.Responder(B("10 04 02"), "\x00"s);
        impressora.Responder(B("10 04 04"), "\x00"s);
        pp.OnAguardarCheque = [this](perif::TPerifPosPrinterStatus, perif::TPerifPosOperacaoCheque op, bool& cancelar) {
            eventos += Letra(op);
            portaNaEspera += pp.Device().Ativo() ? '1' : '0';
            if (aoAvisar) aoAvisar(op, cancelar);
        };
        CapturarLog();
        pp.OnEnviarStringDevice = [this](const std::string& texto, bool& tratado) {
            enviado += perif::Utf8ParaAnsi(texto);
            tratado = true;
        };
    }

    // The station's replies, one per status read (the last repeats).
    void Estacao(const std::string& respostas) {
        std::vector<std::optional<std::string>> r;
        for (char c : respostas) r.emplace_back(std::string(1, c));
        impressora.Responder(kEot5, r);
        impressora.Responder(kEot8, r);
    }

    long Contar(const std::string& consulta) const {
        const auto c = impressora.Consultas();
        return std::count(c.begin(), c.end(), consulta);
    }

    bool Registrado(const std::string& linha) const { return std::find(log_.begin(), log_.end(), linha) != log_.end(); }

    std::string enviado;  // what the component printed
    std::string eventos;
    std::string portaNaEspera;
    std::function<void(perif::TPerifPosOperacaoCheque, bool&)> aoAvisar;
};

TEST_F(ChequeWait, WaitsRoundByRoundUntilTheChequeIsIn) {
    Estacao({kAguardando, kAguardando, kNoTopo});
    impressora.Responder(kFsB, "_\x40 <23700010<0180000015>870000012345:\0"s);
    pp.Ativar();
    pp.ImprimirCheque(1, 50, kData, "Ana", "Rio", "", true, 5);

    EXPECT_EQ(eventos, "I" + Dormindo() + "I" + Dormindo() + "C");
    // The bank read from the cheque replaces the caller's: Bradesco's amount at 46,67.
    const std::string inicio = kInicializa + kCarregaLendo + kPagina + B("1B 24 62 02 1D 24 A1 00") + "#50,00#\n";
    EXPECT_EQ(H(enviado.substr(0, inicio.size())), H(inicio));
    EXPECT_TRUE(Registrado("GetLeituraCheque"));
    EXPECT_TRUE(Registrado("   Usando CodBanco 237, lido do CMC7"));
    EXPECT_EQ(Contar(kEot5), 3);
    EXPECT_EQ(impressora.Consultas().back(), kFsB);
}

TEST_F(ChequeWait, LineWithoutABankKeepsTheCallersBank) {
    const std::vector<std::optional<std::string>> respostas = {
        "_\x20 <23700010<0180000015>870000012345:\0"s,  // the reader's status: no line read
        "_\x40 <237000?0<0180000015>870000012345:\0"s,  // a digit it could not make out
        std::nullopt,                                   // no answer at all
        "_\x40 <00000010<0180000015>870000012345:\0"s,  // a bank field of 000 names no bank
    };
    for (const auto& resposta : respostas) {
        impressora.Responder(kFsB, std::vector<std::optional<std::string>>{resposta});
        Estacao({kNoTopo});
        pp.Ativar();
        pp.ImprimirCheque(1, 50, kData, "Ana", "Rio", "", true, 5);
        pp.Desativar();
        const std::string inicio = kInicializa + kCarregaLendo + kPagina + B("1B 24 73 02 1D 24 BA 00") + "#50,00#\n";
        EXPECT_EQ(H(enviado.substr(0, inicio.size())), H(inicio)) << H(resposta.value_or(""));
        EXPECT_EQ(eventos, "C");
        eventos.clear();
        enviado.clear();
    }
    EXPECT_FALSE(std::any_of(log_.begin(), log_.end(),
                             [](const std::string& l) { return l.find("Usando") != std::string::npos; }));
}

// A printer that stops answering, or never reports the cheque, ends the wait as a cancelled one: the
// caller's thread is never held for ever.
TEST_F(ChequeWait, WaitEndsWhenThePrinterFallsSilent) {
    const std::vector<std::optional<std::string>> primeiraVez = {"\x16"s, std::nullopt};
    impressora.Responder(B("10 04 01"), primeiraVez);
    impressora.Responder(kEot5, std::vector<std::optional<std::string>>{std::string(1, kAguardando), std::nullopt});
    pp.Ativar();
    pp.ImprimirTextoCheque(10, 10, "x", true, 5);
    // Three rounds without a status, then the eject; no page.
    EXPECT_EQ(eventos, "I" + Dormindo() + "I" + Dormindo() + "I" + Dormindo() + "X");
    const std::string carrega = B("1B 3D 01 1B 66 00 32 1B 4A 00 1D 28 47 02 00 30 04 1D 28 47 02 00 54 01");
    EXPECT_EQ(H(enviado), H(kInicializa + carrega + kEjeta));
}

TEST_F(ChequeWait, WaitForAChequeThatNeverComesHasALimit) {
    Estacao({kAguardando});
    pp.Ativar();
    pp.ImprimirTextoCheque(10, 10, "x", true, 5);
    // Rounds of half a second and their queries, for a minute; then the eject.
    EXPECT_EQ(eventos.back(), 'X');
    EXPECT_GE(clock_.TotalDormido(), std::chrono::seconds(60));
    EXPECT_LT(clock_.TotalDormido(), std::chrono::seconds(61));
    EXPECT_TRUE(enviado.ends_with(kEjeta));
}

// The round that ends the wait at its limit still takes a cheque that came in it.
TEST_F(ChequeWait, AChequeThatComesInTheLastRoundIsTaken) {
    Estacao({kAguardando});
    pp.Ativar();
    pp.ImprimirTextoCheque(10, 10, "x", true, 5);
    ASSERT_EQ(eventos.back(), 'X');
    const long leituras = Contar(kEot5);  // the first read and one a round, up to the limit

    Estacao(std::string(static_cast<size_t>(leituras - 1), kAguardando) + kNoTopo);
    eventos.clear();
    enviado.clear();
    pp.ImprimirTextoCheque(10, 10, "x", true, 5);
    EXPECT_EQ(Contar(kEot5), 2 * leituras);
    EXPECT_EQ(eventos.back(), 'C');
    EXPECT_EQ(enviado.find(kEjeta), std::string::npos);
    EXPECT_NE(enviado.find(kPagina), std::string::npos);
}

// A printer whose own wait ran out says it no longer waits: the cheque cannot come, and the wait
// ends in that round instead of at its limit.
TEST_F(ChequeWait, WaitEndsWhenThePrinterNoLongerWaits) {
    Estacao({kAguardando, kAguardando, kParado});
    pp.Ativar();
    pp.ImprimirTextoCheque(10, 10, "x", true, 5);
    EXPECT_EQ(eventos, "I" + Dormindo() + "I" + Dormindo() + "X");
    EXPECT_EQ(Contar(kEot5), 3);
    EXPECT_TRUE(enviado.ends_with(kEjeta));
}

TEST_F(ChequeWait, CancelledWaitEjectsAndPrintsNothing) {
    Estacao({kAguardando});
    aoAvisar = [](perif::TPerifPosOperacaoCheque op, bool& cancelar) {
        if (op == perif::agcImpressao) cancelar = true;
    };
    pp.Ativar();
    pp.ImprimirCheque(1, 50, kData, "Ana", "Rio", "", true, 5);
    EXPECT_EQ(eventos, "IX");
    EXPECT_EQ(H(enviado), H(kInicializa + kCarregaLendo + kEjeta));
    EXPECT_EQ(Contar(kFsB), 0);
}

TEST_F(ChequeWait, EjectFromTheHandlerEndsTheWaitAndEjectsOnceMore) {
    Estacao({kAguardando});
    bool ejetou = false;
    aoAvisar = [&](perif::TPerifPosOperacaoCheque op, bool&) {
        if (op == perif::agcSleep && !ejetou) {
            ejetou = true;
            pp.EjetarCheque();
        }
    };
    pp.Ativar();
    pp.ImprimirTextoCheque(10, 10, "x", true, 5);
    // The flag is not looked at while the round sleeps: the round ends, then the wait.
    EXPECT_EQ(eventos, "I" + Dormindo() + "X");
    const std::string carrega = B("1B 3D 01 1B 66 00 32 1B 4A 00 1D 28 47 02 00 30 04 1D 28 47 02 00 54 01");
    EXPECT_EQ(H(enviado), H(kInicializa + carrega + kEjeta + kEjeta));

    // The next wait starts afresh.
    Estacao({kAguardando, kNoTopo});
    aoAvisar = nullptr;
    pp.ImprimirTextoCheque(10, 10, "x", true, 5);
    EXPECT_EQ(eventos, "I" + Dormindo() + "X" + "I" + Dormindo() + "C");
}

TEST_F(ChequeWait, NoWaitWhenThePrinterIsNotWaitingOrNoneIsAsked) {
    struct Caso {
        const char* Nome;
        char Estacao;
        bool Esperar;
        bool Pagina;
    };
    const std::vector<Caso> casos = {
        {"printer not waiting for a cheque: stops silently after the load", kParado, true, false},
        {"no wait asked: the page follows the load at once", kAguardando, false, true},
    };
    for (const Caso& c : casos) {
        Estacao(std::string(1, c.Estacao));
        enviado.clear();
        const long consultas = Contar(kEot5);
        pp.Ativar();
        pp.ImprimirCheque(1, 50, kData, "Ana", "Rio", "", c.Esperar, 5);
        pp.Desativar();
        const std::string carrega =
            c.Esperar ? kCarregaLendo : B("1B 3D 01 1B 66 00 32 1B 4A 00 1D 28 47 02 00 30 04 1D 28 47 02 00 54 01");
        const std::string esperado = kInicializa + carrega + (c.Pagina ? kPagina : "");
        EXPECT_EQ(H(c.Pagina ? enviado.substr(0, esperado.size()) : enviado), H(esperado)) << c.Nome;
        EXPECT_EQ(Contar(kEot5) - consultas, c.Esperar ? 1 : 0) << c.Nome;
        EXPECT_EQ(eventos, "") << c.Nome;
        EXPECT_EQ(Contar(kFsB), 0) << c.Nome;
    }
}

TEST_F(ChequeWait, CMC7ReadWaitsAndReadsTheLine) {
    Estacao({kAguardando, kNoTopo});
    impressora.Responder(kFsB, "_\x40 <23700010<0180000015>870000012345:\0"s);
    pp.Ativar();
    pp.LerCMC7(true, 30);
    EXPECT_EQ(eventos, "L" + Dormindo() + "C");
    EXPECT_EQ(H(enviado), H(kInicializa + kLerCMC7));  // a wait of 0, always
    EXPECT_EQ(pp.LeituraCheque(), "<23700010<0180000015>870000012345:");
    EXPECT_TRUE(Registrado("LerCMC7"));
    EXPECT_TRUE(Registrado("GetLeituraCheque"));
}

TEST_F(ChequeWait, PrinterWithoutChequeStationOrReader) {
    struct Caso {
        const char* Nome;
        std::function<void()> Operacao;
        std::string Mensagem;
    };
    const std::vector<Caso> casos = {
        {"cheque", [this] { pp.ImprimirCheque(1, 50, kData, "Ana", "Rio", "", true, 5); }, "Sem Impressora de Cheques"},
        {"text", [this] { pp.ImprimirTextoCheque(1, 1, "x", true, 5); }, "Sem Impressora de Cheques"},
        {"CMC-7", [this] { pp.LerCMC7(true, 5); }, "Sem leitor MICR"},
    };
    IdentidadeEscPos(0x02);  // cutter only
    pp.Ativar();
    for (const Caso& c : casos) {
        try {
            c.Operacao();
            ADD_FAILURE() << c.Nome;
        } catch (const perif::EPosPrinterException& e) {
            EXPECT_EQ(std::string(e.what()), c.Mensagem) << c.Nome;
        }
    }
    EXPECT_EQ(H(enviado), "");
    EXPECT_EQ(Contar(kEot5), 0);
}

TEST_F(ChequeWait, ReadsOpenThePortOnlyForThemselves) {
    struct Caso {
        bool ControlePorta;
        std::string Estacao;
        std::string PortaNaEspera;  // open while the handler runs, one mark an event
        bool AbertaDepois;
    };
    const std::vector<Caso> casos = {
        // Closed after every send, opened for the reads, closed again.
        {true, {kAguardando, kNoTopo}, std::string(12, '1'), false},
        {true, {kParado}, "", false},  // nothing to wait for: no send after the read closes it
        {false, {kAguardando, kNoTopo}, std::string(12, '1'), true},
    };
    for (const Caso& c : casos) {
        pp.SetControlePorta(c.ControlePorta);
        pp.Ativar();
        Estacao(c.Estacao);
        portaNaEspera.clear();
        pp.ImprimirTextoCheque(1, 1, "x", true, 5);
        EXPECT_EQ(portaNaEspera, c.PortaNaEspera) << c.ControlePorta << H(c.Estacao);
        EXPECT_EQ(pp.Device().Ativo(), c.AbertaDepois) << c.ControlePorta << H(c.Estacao);

        impressora.Responder(kFsB, "=12\0"s);
        EXPECT_EQ(pp.LeituraCheque(), "=12");
        EXPECT_EQ(pp.Device().Ativo(), c.AbertaDepois) << c.ControlePorta << H(c.Estacao);
        pp.Desativar();
    }
    // An inactive component's closed port is opened for the read and closed after it.
    ASSERT_FALSE(pp.Device().Ativo());
    EXPECT_EQ(pp.LeituraCheque(), "=12");
    EXPECT_FALSE(pp.Device().Ativo());
}

}  // namespace
