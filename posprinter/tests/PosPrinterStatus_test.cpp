// The printer component's status, information, capability and drawer operations, and its query
// TxRx: the frame around the generators' reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/PerifDevice.h"
#include "platform/tests/support/TestSupport.h"
#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/EscPosTeste.h"

namespace {

using namespace std::string_literals;
using printertest::B;
using printertest::H;
using perif::TPerifPosPrinter;
using S = perif::TPerifPosPrinterStatus;

// A generator whose status and information reads follow a script.
class GeradorRoteirizado : public perif::TPerifPosPrinterClass {
public:
    explicit GeradorRoteirizado(TPerifPosPrinter& dono) : TPerifPosPrinterClass(dono) { FModeloStr = "Roteiro"; }

    std::vector<S> Status{S{}};  // one per call, the last repeating
    std::string Info;
    bool FalharStatus = false;
    bool FalharInfo = false;
    int ChamadasStatus = 0;
    int ChamadasInfo = 0;

    void LerStatus(S& AStatus) override {
        const size_t i = std::min(static_cast<size_t>(ChamadasStatus), Status.size() - 1);
        ++ChamadasStatus;
        if (FalharStatus) throw std::runtime_error("falha do gerador");
        AStatus = S::DeMascara(AStatus.Mascara() | Status[i].Mascara());
    }
    std::string LerInfo() override {
        ++ChamadasInfo;
        if (FalharInfo) throw perif::EPerifDevice(perif::TPerifDeviceErro::TempoEsgotado, "Tempo esgotado");
        return Info;
    }
};

class ComponentStatus : public ::testing::Test {
protected:
    ComponentStatus() : relogio_(clock_) {
        pp.OnGravarLog = [this](const std::string& linha, bool&) { log_.push_back(linha); };
    }

    // The scripted generator on a port; "NULL" can be read but leads nowhere.
    void Usar(const std::string& porta) {
        pp.SetPorta(porta);
        pp.SetModeloExterno(&gerador_);
        log_.clear();
    }
    void PortaNula() { Usar("NULL"); }
    std::string Arquivo() const { return (dir_ / "cupom.txt").string(); }

    // Entries of the log that begin with `inicio`.
    int Contar(std::string_view inicio) const {
        int n = 0;
        for (const auto& l : log_) n += l.starts_with(inicio) ? 1 : 0;
        return n;
    }
    bool Contem(std::string_view trecho) const {
        for (const auto& l : log_) {
            if (l.find(trecho) != std::string::npos) return true;
        }
        return false;
    }

    testsupport::TempDir dir_;
    perif::FakeClock clock_;
    perif::ClockOverride relogio_;
    TPerifPosPrinter pp;
    GeradorRoteirizado gerador_{pp};  // the component never frees an external generator
    std::vector<std::string> log_;
};

TEST_F(ComponentStatus, FilePortIsWriteOnly) {
    Usar(Arquivo());
    for (auto [tentativas, corrigidas] : {std::pair{0, 1}, {1, 1}, {3, 3}}) {
        log_.clear();
        EXPECT_EQ(pp.LerStatusImpressora(tentativas), S{perif::stApenasEscrita});
        EXPECT_EQ(log_, (std::vector<std::string>{"LerStatusImpressora( " + std::to_string(corrigidas) + " )",
                                                  "   stApenasEscrita, "}));
    }
    EXPECT_EQ(gerador_.ChamadasStatus, 0);
    EXPECT_FALSE(pp.Ativo());
    EXPECT_FALSE(std::filesystem::exists(Arquivo()));  // nothing was opened
}

TEST_F(ComponentStatus, RetriesOnlyWhileTheReadFails) {
    using namespace perif;
    struct Caso {
        int Tentativas;
        std::vector<S> Roteiro;
        int Chamadas;
        S Resultado;
    };
    const std::vector<Caso> casos = {
        {3, {S{stErroLeitura, stSemPapel}}, 3, S{stErroLeitura, stSemPapel}},  // the last result, error included
        {3, {S{stErroLeitura}, S{stPoucoPapel}}, 2, S{stPoucoPapel}},
        {3, {S{stSemPapel}}, 1, S{stSemPapel}},
        {0, {S{stErroLeitura}}, 1, S{stErroLeitura}},
        {-4, {S{stErroLeitura}}, 1, S{stErroLeitura}},
    };
    PortaNula();
    for (const Caso& c : casos) {
        gerador_.Status = c.Roteiro;
        gerador_.ChamadasStatus = 0;
        EXPECT_EQ(pp.LerStatusImpressora(c.Tentativas), c.Resultado) << c.Tentativas;
        EXPECT_EQ(gerador_.ChamadasStatus, c.Chamadas) << c.Tentativas;
    }
}

TEST_F(ComponentStatus, InvertedDrawerSignal) {
    using namespace perif;
    const std::vector<std::pair<S, S>> casos = {
        {S{}, S{stGavetaAberta}},
        {S{stGavetaAberta}, S{}},
        {S{stSemPapel, stGavetaAberta}, S{stSemPapel}},
        {S{stErroLeitura}, S{stErroLeitura, stGavetaAberta}},
    };
    PortaNula();
    pp.ConfigGaveta().SinalInvertido = true;
    for (const auto& [lido, esperado] : casos) {
        gerador_.Status = {lido};
        EXPECT_EQ(pp.LerStatusImpressora(1), esperado) << lido.Mascara();
    }
}

TEST_F(ComponentStatus, InactiveComponentIsInactiveAgain) {
    using namespace perif;
    PortaNula();
    gerador_.Status = {S{stGavetaAberta, stSemPapel}};
    EXPECT_EQ(pp.LerStatusImpressora(1), (S{stSemPapel, stGavetaAberta}));
    EXPECT_FALSE(pp.Ativo());
    EXPECT_FALSE(pp.Device().Ativo());
    ASSERT_EQ(log_.size(), 4u);
    EXPECT_EQ(log_[0], "LerStatusImpressora( 1 )");
    EXPECT_NE(log_[1].find("ATIVAR - "), std::string::npos);
    EXPECT_NE(log_[2].find("DESATIVAR - "), std::string::npos);
    EXPECT_EQ(log_[3], "   stSemPapel, stGavetaAberta, ");

    // An active component stays active, its port open.
    pp.Ativar();
    log_.clear();
    pp.LerStatusImpressora(1);
    EXPECT_TRUE(pp.Ativo());
    EXPECT_TRUE(pp.Device().Ativo());
    EXPECT_EQ(Contar("\r\n"), 0);  // no activation block
}

TEST_F(ComponentStatus, AFailingReadStillRestoresTheComponent) {
    PortaNula();
    gerador_.FalharStatus = true;
    EXPECT_THROW(pp.LerStatusImpressora(3), std::runtime_error);
    EXPECT_EQ(gerador_.ChamadasStatus, 1);  // exceptions are not retried
    EXPECT_FALSE(pp.Ativo());
    EXPECT_FALSE(pp.Device().Ativo());
    EXPECT_EQ(Contar("   "), 0);  // an empty result logs no conditions
}

TEST_F(ComponentStatus, InformationNeedsAReadablePort) {
    Usar(Arquivo());
    try {
        pp.LerInfoImpressora();
        ADD_FAILURE() << "nothing raised";
    } catch (const perif::EPosPrinterException& e) {
        EXPECT_STREQ(e.what(), "Leitura de Informações não disponível na porta: dtFile");
    }
    EXPECT_EQ(log_.front(), "LerInfoImpressora");
    // The capabilities answer -1 instead.
    EXPECT_EQ(pp.TemCheque(), -1);
    EXPECT_EQ(pp.TemGuilhotina(), -1);
    EXPECT_EQ(pp.TemAutenticacao(), -1);
    EXPECT_EQ(pp.TemMICR(), -1);
    EXPECT_EQ(gerador_.ChamadasInfo, 0);
}

TEST_F(ComponentStatus, CapabilitiesFromTheInformation) {
    struct Caso {
        std::string Info;
        int Guilhotina, Cheque, Autenticacao, MICR;
    };
    const std::vector<Caso> casos = {
        {"Guilhotina=1\r\nCheque=1\r\nAutenticacao=1\r\n MICR=1\r\n", 1, 1, 1, 1},
        {"Modelo=X\r\nMICR=1\r\n", 0, 0, 0, 0},  // the MICR name carries a leading blank
        {"Guilhotina=abc\r\nCheque=2\r\n", 0, 2, 0, 0},
        {"", 0, 0, 0, 0},
    };
    PortaNula();
    for (const Caso& c : casos) {
        pp.Ativar();  // every activation empties the cache
        gerador_.Info = c.Info;
        gerador_.ChamadasInfo = 0;
        EXPECT_EQ(pp.TemMICR(), c.MICR) << c.Info;
        EXPECT_EQ(pp.TemGuilhotina(), c.Guilhotina) << c.Info;
        EXPECT_EQ(pp.TemCheque(), c.Cheque) << c.Info;
        EXPECT_EQ(pp.TemAutenticacao(), c.Autenticacao) << c.Info;
        EXPECT_EQ(gerador_.ChamadasInfo, 1) << c.Info;
        pp.Desativar();
    }
}

TEST_F(ComponentStatus, AFailedCapabilityReadIsTriedAgain) {
    PortaNula();
    gerador_.FalharInfo = true;
    EXPECT_THROW(pp.TemCheque(), perif::EPerifDevice);
    EXPECT_FALSE(pp.Ativo());
    gerador_.FalharInfo = false;
    gerador_.Info = "Cheque=1\r\n";
    EXPECT_EQ(pp.TemCheque(), 1);
    EXPECT_EQ(gerador_.ChamadasInfo, 2);
}

TEST_F(ComponentStatus, InformationIsLoggedWithControlsNamed) {
    PortaNula();
    gerador_.Info = "Fabricante=X\r\n";
    EXPECT_EQ(pp.LerInfoImpressora(), "Fabricante=X\r\n");
    EXPECT_TRUE(Contem("   Fabricante=X[CR][LF]"));
    EXPECT_FALSE(pp.Ativo());
}

TEST_F(ComponentStatus, DrawerWithThePlainTextModelFlushesTheBuffer) {
    pp.SetPorta(Arquivo());
    pp.Ativar();
    pp.Buffer().Add("linha");
    pp.AbrirGaveta(1);
    pp.Desativar();
    EXPECT_EQ(testsupport::ReadFile(Arquivo()), "linha");
    EXPECT_TRUE(pp.Buffer().Vazia());
    EXPECT_EQ(clock_.TotalDormido(), std::chrono::milliseconds(500));
    EXPECT_EQ(Contar("AbrirGaveta"), 1);
}

TEST_F(ComponentStatus, DrawerPulseOfTheEscPosModel) {
    pp.SetPorta(Arquivo());
    pp.SetModelo(perif::ppEscPosEpson);
    pp.Ativar();
    pp.AbrirGaveta(2);
    pp.Desativar();
    // The first bytes after activation carry the initialisation.
    EXPECT_EQ(H(testsupport::ReadFile(Arquivo())), "1B 32 1B 74 02 1B 70 01 32 C8");
}

// ---- over real ports ----

class StatusAndPort : public printertest::ImpressoraNaPty {
protected:
    StatusAndPort() { CapturarLog(); }

    // An ESC/POS printer with a cheque station, its paper and drawer fine.
    void ImpressoraDeCheques() {
        impressora.Responder(B("10 04 01"), "\x16"s);
        impressora.Responder(B("10 04 02"), "\x12"s);
        impressora.Responder(B("10 04 04"), "\x12"s);
        impressora.Responder(B("10 04 05"), "\x6C"s);  // waiting for a document
        impressora.Responder(B("10 04 08 01"), "\x00"s);
        IdentidadeEscPos(0x0A);
    }
};

const S kStatusCheque{perif::stAguardandoSlip, perif::stMICR, perif::stTOF, perif::stBOF};

// With ControlePorta the information read that a status read makes to learn about the cheque
// station must not close the port under it: every later query of the status read would fail.
TEST_F(StatusAndPort, NestedInformationReadKeepsThePortOfTheStatusRead) {
    pp.SetModelo(perif::ppEscPosEpson);
    ImpressoraDeCheques();
    pp.SetControlePorta(true);
    pp.Ativar();
    pp.ImprimirLinha("x");
    ASSERT_FALSE(pp.Device().Ativo());  // closed after the send

    EXPECT_EQ(pp.LerStatusImpressora(1), kStatusCheque);
    const auto consultas = impressora.Consultas();
    ASSERT_EQ(consultas.size(), 10u);
    EXPECT_EQ(consultas[8], B("10 04 05"));
    EXPECT_EQ(consultas[9], B("10 04 08 01"));
    // The status read opened the port, so it closes it again.
    EXPECT_TRUE(pp.Ativo());
    EXPECT_FALSE(pp.Device().Ativo());
}

TEST_F(StatusAndPort, NestedReadOnAnInactiveComponent) {
    pp.SetModelo(perif::ppEscPosEpson);
    ImpressoraDeCheques();
    pp.SetControlePorta(true);
    EXPECT_EQ(pp.LerStatusImpressora(1), kStatusCheque);
    EXPECT_FALSE(pp.Ativo());
    EXPECT_FALSE(pp.Device().Ativo());
}

TEST_F(StatusAndPort, InformationReadClosesOnlyAPortItOpened) {
    pp.SetModelo(perif::ppEscPosEpson);
    ImpressoraDeCheques();
    pp.SetControlePorta(true);
    pp.Ativar();
    ASSERT_TRUE(pp.Device().Ativo());  // opened by the activation, not by the read
    EXPECT_EQ(pp.TemCheque(), 1);
    EXPECT_TRUE(pp.Device().Ativo());

    pp.ImprimirLinha("x");
    ASSERT_FALSE(pp.Device().Ativo());
    EXPECT_NE(pp.LerInfoImpressora(), "");
    EXPECT_FALSE(pp.Device().Ativo());
}

TEST_F(StatusAndPort, QueryAndReplyAreLogged) {
    pp.Ativar();
    impressora.Responder(B("1D 49 42"), "EPSON\0"s);
    impressora.Responder(B("1D 49 99"), "AB\rCD"s);
    EXPECT_EQ(pp.TxRx(B("1D 49 42"), 0, 0, true), "EPSON");
    EXPECT_EQ(pp.TxRx(B("1D 49 99"), 0x0D, 0, true), "AB");  // the terminator is the byte given
    EXPECT_EQ(pp.TxRx(B("1D 49 99"), 2, 0, false), "AB");
    EXPECT_EQ(log_[log_.size() - 6], "TX -> [GS]IB");
    EXPECT_EQ(log_[log_.size() - 5], "RX <- EPSON");
    EXPECT_EQ(clock_.TotalDormido(), std::chrono::milliseconds(30));  // 10 ms after each query
}

TEST_F(StatusAndPort, TimeOutOfAQuery) {
    pp.Ativar();
    pp.Device().SetSendBytesInterval(7);
    impressora.Responder(B("1D 49 42"), "EPSON\0"s, std::chrono::milliseconds(800));
    // A time-out given to the query replaces the device's 250 ms.
    EXPECT_EQ(pp.TxRx(B("1D 49 42"), 0, 2000, true), "EPSON");
    EXPECT_EQ(pp.Device().TimeOutMilissegundos(), 250);
    EXPECT_EQ(pp.Device().SendBytesInterval(), 7);

    // 0 takes the device's own: the slow reply is missed, and the settings come back all the same.
    log_.clear();
    EXPECT_THROW(pp.TxRx(B("1D 49 42"), 0, 0, true), perif::EPerifDevice);
    EXPECT_EQ(pp.Device().TimeOutMilissegundos(), 250);
    EXPECT_EQ(pp.Device().SendBytesInterval(), 7);
    EXPECT_EQ(log_, std::vector<std::string>{"TX -> [GS]IB"});  // no reply entry
}

TEST(StatusOnATcpPort, NetworkPrintersGetAtLeastOneAndAHalfSeconds) {
    perif::FakeClock relogio;
    perif::ClockOverride usarRelogio(relogio);
    testsupport::LoopbackListener muda;  // accepts and never answers
    TPerifPosPrinter pp;
    pp.SetPorta("TCP:127.0.0.1:" + std::to_string(muda.Port()));
    pp.Ativar();
    ASSERT_EQ(pp.Device().TimeOutMilissegundos(), 300);
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_THROW(pp.TxRx(B("10 04 01"), 1, 0, false), perif::EPerifDevice);
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(1450));
    EXPECT_EQ(pp.Device().TimeOutMilissegundos(), 300);
}

}  // namespace
