#include "station/Uteis.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cfenv>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/PerifDevice.h"
#include "platform/WaitLimits.h"
#include "platform/tests/support/TestNameServer.h"
#include "platform/tests/support/TestSupport.h"

using namespace std::string_literals;

namespace {

TEST(ArredondarABNT, WorkedValues) {
    struct Caso {
        double valor;
        int casas;
        double esperado;
    } casos[] = {
        {15.9965, 2, 16.00},
        {0.535, 2, 0.54},   // exact half, odd kept digit goes up
        {0.525, 2, 0.52},   // exact half, even kept digit stays
        {0.5251, 2, 0.53},  // more than half
        {1.2344, 3, 1.234},
        {0.0005, 3, 0.000},
        {0.125, 2, 0.12},
        {0.135, 2, 0.14},
        {0.12501, 2, 0.13},  // the digits beyond the half exceed the tolerance
        {-0.535, 2, -0.54},  // symmetric
        {-0.525, 2, -0.52},
        {2.5, 0, 2.0},
        {3.5, 0, 4.0},
        {1234.5678, 2, 1234.57},
        {1234.5649, 2, 1234.56},
        {7.0, 2, 7.0},
    };
    for (const auto& c : casos)
        EXPECT_DOUBLE_EQ(station::ArredondarABNT(c.valor, c.casas, 0.00001), c.esperado) << c.valor << " " << c.casas;
}

TEST(ArredondarABNT, WorksUnderAndRestoresTheCallersRoundingMode) {
    for (int modo : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(modo), 0);
        const double a = station::ArredondarABNT(0.535, 2, 0.00001);
        const double b = station::ArredondarABNT(0.525, 2, 0.00001);
        const double c = station::ArredondarABNT(15.9965, 2, 0.00001);
        const int depois = std::fegetround();
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(depois, modo);
        // Exact: under a directed mode the last division would land one step off the nearest double.
        EXPECT_EQ(a, 0.54);
        EXPECT_EQ(b, 0.52);
        EXPECT_EQ(c, 16.0);
    }
}

TEST(FormatarPeso, ThreeDecimalsRightAlignedIn14) {
    struct Caso {
        double peso;
        const char* esperado;
    } casos[] = {
        {0.25, "         0,250"},
        {1.2344, "         1,234"},
        {1234.5, "     1.234,500"},
        {0, "         0,000"},
        {0.0004, "         0,000"},
        {0.0015, "         0,002"},
        {0.0025, "         0,002"},
        {-0.5, "        -0,500"},
        {-1, "        -1,000"},  // a status code shown as it is
        {1e8, "00.000.000,000"},  // 15 characters: the leading 1 is lost
    };
    for (const auto& c : casos) EXPECT_EQ(station::FormatarPeso(c.peso), c.esperado) << c.peso;
}

TEST(FormatarDecimal5, FiveDecimalsNotPadded) {
    EXPECT_EQ(station::FormatarDecimal5(0), "0,00000");
    EXPECT_EQ(station::FormatarDecimal5(12.345675), "12,34568");
    EXPECT_EQ(station::FormatarDecimal5(12.345665), "12,34566");
    EXPECT_EQ(station::FormatarDecimal5(1234567.5), ".234.567,50000");  // last 14 of 15
}

TEST(ConverterPeso, ReadsTheNumberOfAWeightText) {
    struct Caso {
        const char* texto;
        double esperado;
    } casos[] = {
        {"         0,250", 0.25},
        {"     1.234,500", 1234.5},
        {"00.000.000,000", 0},
        {"Estabilizando", 0},
        {"", 0},
        {"-0,500", -0.5},
        {"12,5 kg", 12.5},
        {"0.250", 250},   // a point is not the decimal separator here
        {"1,2,3", 0},     // two commas
        {"0,5-", 0},      // minus inside the number
        {"--1", 0},
    };
    for (const auto& c : casos) EXPECT_DOUBLE_EQ(station::ConverterPeso(c.texto), c.esperado) << '"' << c.texto << '"';
}

TEST(ConverterPeso, ReadsBackWhatFormatarPesoWrote) {
    for (double w : {0.0, 0.005, 0.25, 1.234, 12.5, 999.999, 1234.5, 99999.999})
        EXPECT_DOUBLE_EQ(station::ConverterPeso(station::FormatarPeso(w)), w) << w;
}

TEST(Centralizar, PadsOrCutsToExactlyTheWidth) {
    struct Caso {
        const char* texto;
        int largura;
        const char* esperado;
    } casos[] = {
        {"ABC", 10, "    ABC   "},
        {"COMPROVANTE DE PESAGEM", 24, " COMPROVANTE DE PESAGEM "},
        {"COMPROVANTE DE PESAGEM", 16, "PROVANTE DE PESA"},
        {"ABCD", 4, "ABCD"},
        {"AB", 5, " AB  "},
        {"ABCDEF", 3, "CDE"},
        {"", 3, "   "},
        {"ABC", 0, ""},
        {"ABC", -2, ""},
        // Characters, not bytes: accented letters take one column each.
        {"Ação", 8, "  Ação  "},
        {"Preço por kg", 16, "  Preço por kg  "},
        {"ÇÃÕ", 2, "ÇÃ"},
    };
    for (const auto& c : casos) EXPECT_EQ(station::Centralizar(c.texto, c.largura), c.esperado) << c.texto;
}

TEST(CentralizarEmLinhas, ATextWiderThanTheLineGoesOnMoreLinesBrokenAtSpaces) {
    struct Caso {
        const char* texto;
        int largura;
        std::vector<std::string> esperado;
    } casos[] = {
        // Fits: one line, exactly as Centralizar gives it, spaces and all.
        {"ABC", 10, {"    ABC   "}},
        {"ABCD", 4, {"ABCD"}},
        {" A  B ", 6, {" A  B "}},
        {"ABC", 0, {""}},
        {"ABC", -2, {""}},
        // Each line as many words as fit, centred; the spaces at the breaks go.
        {"COMPROVANTE DE PESAGEM", 16, {" COMPROVANTE DE ", "     PESAGEM    "}},
        {"COMPROVANTE DE PESAGEM", 20, {"   COMPROVANTE DE   ", "       PESAGEM      "}},
        {"AAAA BBBB", 4, {"AAAA", "BBBB"}},
        {"AB  CD   EFGH", 6, {"AB  CD", " EFGH "}},
        {"  ABC DEF  ", 5, {" ABC ", " DEF "}},
        {"A B C D E F", 3, {"A B", "C D", "E F"}},
        // A word wider than the line goes on in pieces of a full line; the rest of it has a line of
        // its own, centred, and the next word starts the line after.
        {"Email:atendimento.loja01@supermercadosaojoao.com.br", 32,
         {"Email:atendimento.loja01@superme", "       rcadosaojoao.com.br      "}},
        {"Email:atendimento.loja01@supermercadosaojoao.com.br", 48,
         {"Email:atendimento.loja01@supermercadosaojoao.com", "                       .br                      "}},
        {"ABCDEFGH IJ", 5, {"ABCDE", " FGH ", " IJ  "}},
        {"A BCDEFGH", 5, {"  A  ", "BCDEF", " GH  "}},
        {"AB CDEFGHIJ K", 4, {" AB ", "CDEF", "GHIJ", "  K "}},
        {"ABCDEFGH", 4, {"ABCD", "EFGH"}},
        {"AB CD", 1, {"A", "B", "C", "D"}},
        {"      ", 3, {"   "}},
        // Characters, not bytes: "São Paulo" fills 9 columns, and a piece of a word ends between
        // two characters, never inside one.
        {"São Paulo SP", 9, {"São Paulo", "   SP    "}},
        {"Ação Ótima", 5, {"Ação ", "Ótima"}},
        {"ÇÃÕÉÍ", 2, {"ÇÃ", "ÕÉ", " Í"}},
        {"x AçõesÓtimas", 4, {"  x ", "Açõe", "sÓti", " mas"}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(station::CentralizarEmLinhas(c.texto, c.largura), c.esperado) << c.texto << " in " << c.largura;
}

// Whatever the width, every line is exactly that wide and every character that is not a space comes
// out once, in its order.
TEST(CentralizarEmLinhas, NothingIsDroppedAtAnyWidth) {
    const std::string textos[] = {
        "Supermercado e Açougue Modelo da Vila Mariana",
        "Email:atendimento.loja01@supermercadosaojoao.com.br",
        "CNPJ.:12.345.678/0001-95   I.E. 110.042.490.114-5678",
        "a bb ccc dddd eeeee ffffff ggggggg",
    };
    const auto semEspacos = [](const std::string& t) {
        std::string r;
        for (char c : t)
            if (c != ' ') r += c;
        return r;
    };
    for (const std::string& texto : textos) {
        for (int largura = 1; largura <= 60; ++largura) {
            std::string junto;
            for (const std::string& linha : station::CentralizarEmLinhas(texto, largura)) {
                EXPECT_EQ(station::Comprimento(linha), largura) << '"' << linha << '"';
                junto += linha;
            }
            EXPECT_EQ(semEspacos(junto), semEspacos(texto)) << texto << " in " << largura;
        }
    }
}

TEST(Comprimento, CountsCharactersNotBytes) {
    EXPECT_EQ(station::Comprimento(""), 0);
    EXPECT_EQ(station::Comprimento("São Paulo"), 9);
    EXPECT_EQ(station::Comprimento("Ótima ação €"), 12);
}

TEST(TextosRepetidos, RepetirEspacosDireita) {
    EXPECT_EQ(station::RepetirCaractere('-', 5), "-----");
    EXPECT_EQ(station::RepetirCaractere('=', 0), "");
    EXPECT_EQ(station::RepetirCaractere('=', -3), "");
    EXPECT_EQ(station::Espacos(3), "   ");

    EXPECT_EQ(station::DireitaTexto("0,00000", 14), "0,00000");
    EXPECT_EQ(station::DireitaTexto("abcdef", 3), "def");
    EXPECT_EQ(station::DireitaTexto("abc", 0), "");
    EXPECT_EQ(station::DireitaTexto("abc", -1), "");
    EXPECT_EQ(station::DireitaTexto("pão", 2), "ão");
}

TEST(TextoParaBooleano, TrueOnlyForTrueInAnyCase) {
    for (const char* s : {"True", "true", "TRUE", "tRuE"}) EXPECT_TRUE(station::TextoParaBooleano(s)) << s;
    for (const char* s : {"", "1", "T", "S", "FALSE", " TRUE", "TRUE ", "TRUEX"})
        EXPECT_FALSE(station::TextoParaBooleano(s)) << s;
}

TEST(SeVariant, PicksByTheCondition) {
    const std::string padrao = "7";
    EXPECT_EQ(station::SeVariant(true, std::string("2"), padrao), "2");
    EXPECT_EQ(station::SeVariant(false, "", padrao), "7");
    EXPECT_EQ(station::SeVariant(false, 1, 2.5), 2.5);
}

class LerArquivo : public ::testing::Test {
protected:
    std::string Ler(const std::string& bytes) {
        const auto arq = dir_ / ("texto" + std::to_string(++n_) + ".txt");
        testsupport::WriteFile(arq, bytes);
        return station::LerArquivoTexto(arq.string());
    }
    testsupport::TempDir dir_;

private:
    int n_ = 0;
};

TEST_F(LerArquivo, EncodingsAndLineBreaks) {
    struct Caso {
        std::string bytes, esperado;
    } casos[] = {
        {"", ""},
        {"\n", "\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\rb\nc\r\n\r\nd\n", "a\r\nb\r\nc\r\n\r\nd\r\n"},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF" "Ação\n", "Ação\r\n"},
        {"A\xE7\xE3o \x80" "5", "Ação €5\r\n"},  // no mark: Windows-1252
        {"\xFF\xFE" "A\0\xE7\0\n\0=\xD8\0\xDE"s, "Aç\r\n😀\r\n"},  // UTF-16 LE with a surrogate pair
        {"\xFE\xFF\0A\0\xE7\0\r\0\nx"s, "Aç\r\n\xEF\xBF\xBD\r\n"},  // UTF-16 BE, odd byte at the end
        {"\xFF\xFE\x00\xD8" "A\0"s, "\xEF\xBF\xBD" "A\r\n"},      // lone surrogate
    };
    for (size_t i = 0; i < std::size(casos); ++i) EXPECT_EQ(Ler(casos[i].bytes), casos[i].esperado) << "case " << i;
}

TEST_F(LerArquivo, UnreadableFileRaises) {
    EXPECT_THROW(station::LerArquivoTexto((dir_ / "nao-existe.txt").string()), std::runtime_error);
    EXPECT_THROW(station::LerArquivoTexto(dir_.Path().string()), std::runtime_error);
}

TEST(NomeComputador, IsTheHostNameCutTo15Characters) {
    // In a private UTS namespace so the machine's own name is left alone.
    testsupport::InChild(
        [] {
            if (unshare(CLONE_NEWUTS) != 0) return 77;
            const std::string longo = "estacao-pesagem-balcao-01";
            if (sethostname(longo.data(), longo.size()) != 0) return 77;
            if (station::NomeComputador() != "estacao-pesagem") return 1;
            if (sethostname("caixa", 5) != 0) return 77;
            return station::NomeComputador() == "caixa" ? 0 : 2;
        },
        "no private UTS namespace here");
}

TEST(ResolverIPHost, FirstIPv4AddressOrEmpty) {
    EXPECT_EQ(station::ResolverIPHost("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(station::ResolverIPHost("192.0.2.10"), "192.0.2.10");
    EXPECT_EQ(station::ResolverIPHost("localhost"), "127.0.0.1");
    EXPECT_EQ(station::ResolverIPHost("::1"), "");  // no IPv4 address
    // A 64-character label is refused before any query leaves the machine.
    EXPECT_EQ(station::ResolverIPHost(std::string(64, 'a') + ".invalid"), "");
    EXPECT_EQ(station::ResolverIPHost("a\0b"s), "");
}

// The computer is named "localhost" in a private namespace, so its own address is known beforehand.
TEST(ResolverIPHost, EmptyNameIsTheLocalHost) {
    testsupport::InChild(
        [] {
            if (unshare(CLONE_NEWUTS) != 0 || sethostname("localhost", 9) != 0) return 77;
            return station::ResolverIPHost("") == "127.0.0.1" ? 0 : 1;
        },
        "no private UTS namespace here");
}

// A name server that takes the question and never answers, in a private network: the lookup gives
// up within its limit instead of waiting as long as the resolver would (30 s here), and while that
// lookup still hangs, a new one of the name fails at once instead of starting another.
TEST(ResolverIPHost, ANameServerThatDoesNotAnswerIsGivenUpWithinTheLimit) {
    testsupport::InChild(
        [] {
            const auto servidor = testsupport::TestNameServer::Start();
            if (!servidor) return 77;
            auto inicio = std::chrono::steady_clock::now();
            if (!station::ResolverIPHost("balcao.exemplo.test").empty()) return 1;
            if (std::chrono::steady_clock::now() - inicio > perif::espera::kResolucaoNome + std::chrono::seconds(2))
                return 2;
            if (servidor->AddressQuestions() != 1) return 3;  // never asked, or asked again
            inicio = std::chrono::steady_clock::now();
            if (!station::ResolverIPHost("balcao.exemplo.test").empty()) return 1;
            if (std::chrono::steady_clock::now() - inicio > std::chrono::milliseconds(500)) return 4;
            return servidor->AddressQuestions() == 1 ? 0 : 3;
        },
        "no private network and mount namespace here",
        "1: resolved, 2: waited past the limit, 3: not asked once, 4: waited again for the hung lookup");
}

// A receipt written past the process's file-size limit: the write fails with its error, as on a full
// disk, instead of the signal ending the station.
TEST(IgnorarSinalDeTamanhoDeArquivo, AReceiptPastTheFileSizeLimitFailsWithItsError) {
    testsupport::TempDir dir;
    const std::string cupom = (dir / "cupom.txt").string();
    testsupport::InChild(
        [&] {
            const rlimit limite{1024, 1024};
            if (setrlimit(RLIMIT_FSIZE, &limite) != 0) return 77;
            station::IgnorarSinalDeTamanhoDeArquivo();
            try {
                perif::TPerifDevice impressora;
                impressora.SetPorta(cupom);
                impressora.Ativar();
                impressora.EnviaString(std::string(4096, 'x'));
                impressora.Desativar();  // the file port writes what it gathered here
            } catch (const perif::EPerifDevice& e) {
                const bool esperado = e.Tipo() == perif::TPerifDeviceErro::EntradaSaida &&
                                      std::string(e.what()).find(std::system_category().message(EFBIG)) !=
                                          std::string::npos;
                return esperado ? 0 : 2;
            }
            return 1;
        },
        "the file-size limit cannot be set here", "1: written whole past the limit, 2: another error");
}

TEST(LiberarMemoria, RunsThePendingEventsHook) {
    station::LiberarMemoria();  // no hook installed: only the trim
    int eventos = 0;
    station::SetProcessarEventosPendentes([&] { ++eventos; });
    station::LiberarMemoria();
    station::LiberarMemoria();
    EXPECT_EQ(eventos, 2);

    // A handler run by the hook may install another hook; the running one must survive that.
    int outro = 0;
    station::SetProcessarEventosPendentes([&] {
        ++eventos;
        station::SetProcessarEventosPendentes([&] { ++outro; });
        ++eventos;
    });
    station::LiberarMemoria();
    station::LiberarMemoria();
    EXPECT_EQ(eventos, 4);
    EXPECT_EQ(outro, 1);
    station::SetProcessarEventosPendentes({});
}

}  // namespace
