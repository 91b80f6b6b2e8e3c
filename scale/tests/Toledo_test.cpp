// Toledo's remembered frame layout, its log line, the price sent to the scale and the self-checkout
// commands.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <thread>

#include "platform/CodePage.h"
#include "scale/EPerifBAL.h"
#include "scale/PerifBAL.h"
#include "scale/PerifBALToledo.h"
#include "scale/tests/ScaleTestSupport.h"

namespace {

using namespace perif;
using namespace std::chrono_literals;
using scaletest::BalancaNaPty;
using scaletest::LogGravado;

// Before each test the fixture's driver is prepared with the Toledo model. Protocolo reaches the
// model's own object behind bal.BAL(), which lets a test read the name of the frame layout it last
// recognised; the reference dynamic_cast throws std::bad_cast if that object is of another type.
class Toledo : public scaletest::DriverNaPty {
protected:
    void SetUp() override { Preparar(balToledo); }
    TPerifBALToledo& Protocolo() { return dynamic_cast<TPerifBALToledo&>(bal.BAL()); }
};

// A 60-byte "Eth" frame after some noise: "02" after the STX, the value at STX + 6, ETX at STX + 60.
const std::string kEth = "noise\x02" "02abc001234" + std::string(48, 'z') + "\x03" "tail";

// All steps run in order on one driver, and the layout name carries over from one reply to the
// next. Each row's expected name can therefore depend on the rows before it, so reordering or
// removing a row changes what later rows must expect.
TEST_F(Toledo, ProtocolOfTheLastReply) {
    struct Passo {
        std::string resposta;
        double peso;
        std::string protocolo;
    };
    const Passo passos[] = {
        {"", 0, "N\xE3o Definido"},
        {"\x02 1.234kg\r", 1.234, "Protocolo C"},
        {"\x02" "01234\x03", 1.234, "Protocolo B"},
        // Read as layout C, but without a CR the name of the last layout stays.
        {"\x02 1.234", 1.234, "Protocolo B"},
        {"\x02x001234" "0" "000000000000\r", 1.234, "Protocolo A"},
        {"\x02" "0" "00" "001234" "000000\r", 1.234, "Protocolo P03"},
        {"\x02" "01234\x03", 1.234, "Protocolo B"},
        {"ABCD001234EFGHI", 1.234, "Protocolo P03"},
        {kEth, 1.234, "Protocolo Eth"},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.resposta);
        EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(p.resposta), p.peso);
        EXPECT_EQ(Protocolo().Protocolo(), p.protocolo);
    }
}

// kEth has STX at index 5 and ETX at index 65. substr(5, 60) is STX, "02abc001234" and 48 'z', and
// the weight 1.234 comes from "001234" at index 11, which is STX + 6.
TEST_F(Toledo, EthFrameReplacesTheReply) {
    bal.Ativar();
    pty.Write(kEth);
    // Waiting until every byte has arrived lets the single LeSerial call see the whole frame with
    // its noise and tail, not a part of it.
    ASSERT_TRUE(Chegaram(static_cast<int>(kEth.size())));
    bal.BAL().LeSerial(200);
    const std::string quadro = kEth.substr(5, 60);  // from the STX up to the byte before the ETX
    EXPECT_EQ(bal.UltimaResposta(), quadro);
    EXPECT_DOUBLE_EQ(bal.UltimoPesoLido(), 1.234);
    // The log writes the weight with a decimal comma, and exactly one such line is expected.
    EXPECT_EQ(log.Contar("UltimoPesoLido: 1,234 - Resposta: " + quadro + " - Protocolo: Protocolo Eth"), 1);
}

// Nothing is written to the line, so the 100 ms read gets no reply: the weight is -9, the reply is
// empty and no layout name has been set yet.
TEST_F(Toledo, FailedReadShowsTheProtocolInTheLog) {
    bal.Ativar();
    bal.BAL().LeSerial(100);
    EXPECT_EQ(bal.UltimoPesoLido(), -9);
    ASSERT_FALSE(log.linhas.empty());
    EXPECT_EQ(log.linhas.back(), "              UltimoPesoLido: -9 - Resposta:  - Protocolo: Não Definido");
}

// A price, the frame expected after " TX -> " in the log, the one byte the fake scale answers, and
// whether EnviarPrecoKg should return true.
struct Preco {
    double valor;
    std::string quadro;
    char resposta;
    bool aceito;
};
// This gives each parameter a readable name in gtest failure output, for example "7.5 refused".
void PrintTo(const Preco& p, std::ostream* os) { *os << p.valor << (p.aceito ? " accepted" : " refused"); }

class PricePerKg : public Toledo, public ::testing::WithParamInterface<Preco> {};

TEST_P(PricePerKg, FrameAndReply) {
    const Preco& p = GetParam();
    BalancaNaPty balanca(pty, '\x03', [&](int) { return std::string(1, p.resposta); });
    // The driver is never activated in this test, and EnviarPrecoKg is expected to leave it
    // inactive whether the price is accepted or refused.
    EXPECT_EQ(bal.EnviarPrecoKg(p.valor, 1000), p.aceito);
    EXPECT_EQ(log.Contar(" TX -> " + p.quadro), 1);
    EXPECT_EQ(balanca.Pedidos(), 1);
    EXPECT_FALSE(bal.Ativo());
}

// The digits are cents, zero-padded to six: 7.5 gives 750, sent as "000750". 9999.99 is the
// largest that fits, and 0.005 is rounded up to "000001". An answer of 0x15 instead of 0x06 means
// the price was refused.
INSTANTIATE_TEST_SUITE_P(Values, PricePerKg,
                         ::testing::Values(Preco{7.5, "\x02" "000750\x03", '\x06', true},
                                           Preco{12.34, "\x02" "001234\x03", '\x06', true},
                                           Preco{9999.99, "\x02" "999999\x03", '\x06', true},
                                           Preco{0, "\x02" "000000\x03", '\x06', true},
                                           Preco{0.005, "\x02" "000001\x03", '\x06', true},
                                           Preco{7.5, "\x02" "000750\x03", '\x15', false}));

// This checks the raw bytes on the line rather than the log: eight bytes, STX, six digits and ETX,
// and then the scale answers 0x06.
TEST_F(Toledo, PriceBytesOnTheLine) {
    std::thread balanca([&] {
        EXPECT_EQ(pty.ReadExactly(8), "\x02" "001234\x03");
        pty.Write("\x06");
    });
    EXPECT_TRUE(bal.EnviarPrecoKg(12.34, 1000));
    // Joining the thread makes sure its expectation has been checked before the test ends.
    balanca.join();
}

// With no answer in 200 ms the call throws EPerifDevice, and in both cases Ativo afterwards is
// what it was before the call.
TEST_F(Toledo, PriceWithoutReplyRaisesAndRestoresTheState) {
    EXPECT_THROW(bal.EnviarPrecoKg(7.5, 200), EPerifDevice);
    EXPECT_FALSE(bal.Ativo());
    bal.Ativar();
    EXPECT_THROW(bal.EnviarPrecoKg(7.5, 200), EPerifDevice);
    EXPECT_TRUE(bal.Ativo());
}

// Six digits of cents hold at most 999999. 10000.00 needs seven, and 9999.995 rounds to 1000000
// cents, as 0.005 rounds to 1. Negative prices are refused as well. The test also checks that no
// byte reaches the line and no TX line is logged.
TEST_F(Toledo, PriceThatSixDigitsCannotCarryIsNotSent) {
    for (double valor : {10000.00, 9999.995, 123456.78, -0.01, -7.5}) {
        SCOPED_TRACE(valor);
        EXPECT_THROW(bal.EnviarPrecoKg(valor, 200), EPerifBAL);
        EXPECT_FALSE(bal.Ativo());
    }
    EXPECT_EQ(pty.Read(100ms), "");
    EXPECT_EQ(log.Contar(" TX -> "), 0);
}

// T and L are each shared by two commands, so only the log label tells those commands apart.
TEST_F(Toledo, SelfCheckoutCommands) {
    struct Comando {
        void (TPerifBALSelfCheckout::*operacao)();
        std::string byte;
        std::string rotulo;
    };
    const Comando comandos[] = {
        {&TPerifBALSelfCheckout::AtivarTara, "T", " Ativar Tara"},
        {&TPerifBALSelfCheckout::DesativarTara, "T", " Desativar Tara"},
        {&TPerifBALSelfCheckout::ZerarDispositivo, "Z", " Zerar Dispositivo"},
        {&TPerifBALSelfCheckout::LigarDisplay, "L", " LigarDisplay"},
        {&TPerifBALSelfCheckout::DesligarDisplay, "L", " DesligarDisplay"},
    };
    bal.Ativar();
    // These three bytes stay pending on purpose: the count at the end shows that no command purged
    // the input or read from it.
    pty.Write("old");
    ASSERT_TRUE(Chegaram(3));
    for (const Comando& c : comandos) {
        SCOPED_TRACE(c.rotulo);
        (Protocolo().*c.operacao)();
        EXPECT_EQ(pty.Read(1000ms), c.byte);
        ASSERT_FALSE(log.linhas.empty());
        EXPECT_TRUE(log.linhas.back().ends_with(c.rotulo)) << log.linhas.back();
    }
    EXPECT_EQ(bal.Device().BytesParaLer(), 3) << "nothing purged, nothing read";
}

}  // namespace
