// Cheque layouts: the built-in ones, layout texts read from a file (encodings, defaults, odd
// sections and pairs), the file name beside the program, and the lookups with the default bank.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/support/TestSupport.h"
#include "posprinter/PerifPosCheque.h"

namespace {

using namespace std::string_literals;
using perif::TPerifPosCheque;
using perif::TPerifPosCheques;
using perif::TPoint;

// Formats a point as "X,Y" so that positions compare as text; TPoint{43,63} gives "43,63".
std::string P(TPoint p) { return std::to_string(p.X) + "," + std::to_string(p.Y); }

// Valor, Extenso, Favorecido, Cidade, Dia, Mes, Ano, Complemento.
std::string Posicoes(const TPerifPosCheque& l) {
    // Joins the eight points in the fixed field order with single spaces, so one string comparison
    // checks a whole layout and a failure shows every field at once.
    return P(l.Valor) + " " + P(l.Extenso) + " " + P(l.Favorecido) + " " + P(l.Cidade) + " " + P(l.Dia) + " " +
           P(l.Mes) + " " + P(l.Ano) + " " + P(l.Complemento);
}

// Each test gets a temporary directory; Lista writes each layout text into it and reads it through
// a fresh list.
class ChequeLayouts : public ::testing::Test {
protected:
    // A list reading `texto` from a file of its own.
    TPerifPosCheques& Lista(const std::string& texto) {
        // The counter is pre-incremented, so the first file is layout1.ini and every call writes
        // under a name of its own.
        const auto arquivo = dir_ / ("layout" + std::to_string(++arquivos_) + ".ini");
        testsupport::WriteFile(arquivo, texto);
        // Replacing lista_ destroys the previous list, so a reference returned by an earlier call
        // dangles; the loops below take a new reference on each pass.
        lista_ = std::make_unique<TPerifPosCheques>(arquivo.string());
        // Load reads the file at once, instead of waiting for the first lookup as BuiltInLayouts
        // does.
        lista_->Load();
        return *lista_;
    }

    testsupport::TempDir dir_;
    int arquivos_ = 0;
    std::unique_ptr<TPerifPosCheques> lista_;
};

TEST_F(ChequeLayouts, BuiltInLayouts) {
    struct Caso {
        int Banco;
        std::string Nome, Posicoes;
    };
    const std::vector<Caso> casos = {
        {1, "BANCO DO BRASIL", "43,63 145,60 165,45 100,38 70,38 55,38 17,38 165,10"},
        {33, "SANTANDER", "50,65 145,58 165,47 95,40 60,40 45,40 14,40 165,12"},
        {104, "CAIXA", "45,68 148,60 165,48 103,38 67,38 53,38 14,38 165,12"},
        {237, "BRADESCO", "46,67 150,58 165,45 105,38 67,38 55,38 17,38 165,14"},
        {341, "ITAU UNIBANCO", "45,67 150,60 165,47 95,40 60,40 50,40 18,40 165,10"},
        {389, "MERCANTIL", "45,65 150,60 165,45 113,38 56,38 45,38 13,38 165,12"},
        {399, "HSBC", "45,68 145,60 165,47 90,40 60,40 50,40 17,40 165,10"},
        {748, "SICREDI", "45,67 155,60 165,48 100,41 70,41 57,41 20,41 165,13"},
        {756, "SICOOB", "43,65 145,60 165,50 105,42 67,42 55,42 23,42 165,15"},
    };
    // No file of that name: the built-in resource.
    TPerifPosCheques lista((dir_ / "nenhum.ini").string());
    // Reading is lazy: the count stays 0 until a lookup needs the layouts.
    EXPECT_EQ(lista.Count(), 0);  // nothing read before the first lookup
    // This first lookup triggers the read from the built-in resource, because the named file does
    // not exist.
    ASSERT_NE(lista.FindPosCheque(1, false), nullptr);
    ASSERT_EQ(lista.Count(), static_cast<int>(casos.size()));
    for (size_t i = 0; i < casos.size(); ++i) {
        // Indexing follows the order in which the layouts were read, which here is ascending bank
        // code.
        const TPerifPosCheque& l = lista[static_cast<int>(i)];
        EXPECT_EQ(l.CodBanco, casos[i].Banco);
        EXPECT_EQ(l.Nome, casos[i].Nome);
        EXPECT_EQ(Posicoes(l), casos[i].Posicoes) << casos[i].Nome;
    }
    // One size for all banks: the bank sections' own 165,93 is not read.
    EXPECT_EQ(P(lista.Dimensao()), "154,93");
    // The default bank comes from the built-in resource and is read with the layouts.
    EXPECT_EQ(lista.BancoPadrao(), 341);
    // With no resource name given to the constructor, the name is "PerifPosCheque".
    EXPECT_EQ(lista.ResourceName(), "PerifPosCheque");
}

TEST_F(ChequeLayouts, DefaultBankServesABankWithoutLayout) {
    TPerifPosCheques lista((dir_ / "nenhum.ini").string());
    // With the fallback flag off, a bank without a layout yields nullptr.
    EXPECT_EQ(lista.FindPosCheque(999, false), nullptr);
    // With the flag on, the default bank's layout (341) stands in for the missing one.
    const TPerifPosCheque* l = lista.FindPosCheque(999, true);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->CodBanco, 341);
}

TEST_F(ChequeLayouts, LayoutTexts) {
    struct Caso {
        const char* Nome;
        std::string Texto;
        std::string Dimensao;
        int BancoPadrao;
        std::string Bancos;  // "bank:name" of each layout in order
    };
    const std::vector<Caso> casos = {
        {"no bank at all gets the fallback as bank 0", "[Cheque]\nDimensao=160,90\nBancoPadrao=1\n", "160,90", 0,
         "0:PADRAO"},
        {"empty text", "", "0,0", 0, "0:PADRAO"},
        {"a default bank it does not define: the first bank", "[Cheque]\nBancoPadrao=341\n[237]\nNome=B\n[104]\nNome=C\n",
         "0,0", 237, "237:B 104:C"},
        {"no Cheque section", "[033]\nNome=S\n", "0,0", 33, "33:S"},
        {"\"001\" and \"1\" are one bank, both kept in order", "[Cheque]\nBancoPadrao=1\n[001]\nNome=PRIMEIRO\n[1]\nNome=SEGUNDO\n",
         "0,0", 1, "1:PRIMEIRO 1:SEGUNDO"},
        {"sections that are no bank", "[Cheque]\nBancoPadrao=5\n[0]\nNome=Z\n[-5]\nNome=N\n[abc]\nNome=A\n[5]\nNome=C\n",
         "0,0", 5, "5:C"},
        {"comments, blanks and case", "; comentario\n  [cheque]  \n ; Dimensao=1,1\n DIMENSAO = 150 , 90 \nbancopadrao=7\n[7]\nnome = SETE \n",
         "150,90", 7, "7:SETE"},
        {"keys before any section are ignored", "Dimensao=1,1\n[Cheque]\nBancoPadrao=2\n[2]\n", "0,0", 2, "2:"},
        {"a bad default bank reads as 0", "[Cheque]\nBancoPadrao=x\n[9]\n", "0,0", 9, "9:"},
    };
    for (const Caso& c : casos) {
        // Each case reads its text through a fresh list, so no state carries over from the
        // previous case.
        TPerifPosCheques& lista = Lista(c.Texto);
        EXPECT_EQ(P(lista.Dimensao()), c.Dimensao) << c.Nome;
        EXPECT_EQ(lista.BancoPadrao(), c.BancoPadrao) << c.Nome;
        std::string bancos;
        for (int i = 0; i < lista.Count(); ++i) {
            if (i > 0) bancos += ' ';
            // A section without a Nome key shows as "code:", as in "2:".
            bancos += std::to_string(lista[i].CodBanco) + ":" + lista[i].Nome;
        }
        EXPECT_EQ(bancos, c.Bancos) << c.Nome;
    }
    // The fallback's positions.
    TPerifPosCheques& vazia = Lista("");
    EXPECT_EQ(Posicoes(vazia[0]), "43,63 145,60 165,45 100,38 70,38 55,38 17,38 165,10");
    // The fallback is bank 0 and the default bank is also 0, so an unknown bank returns the very
    // element at index 0.
    EXPECT_EQ(vazia.FindPosCheque(999, true), &vazia[0]);
}

TEST_F(ChequeLayouts, FirstSectionOfABankWins) {
    // "[001]" and "[1]" both parse to bank 1; the list keeps both, and the lookup returns the
    // first one read.
    TPerifPosCheques& lista = Lista("[001]\nNome=PRIMEIRO\n[1]\nNome=SEGUNDO\n");
    ASSERT_NE(lista.FindPosCheque(1, false), nullptr);
    EXPECT_EQ(lista.FindPosCheque(1, false)->Nome, "PRIMEIRO");
}

TEST_F(ChequeLayouts, CoordinatePairs) {
    struct Caso {
        std::string Valor;
        std::string Ponto;
    };
    const std::vector<Caso> casos = {
        {"43,63", "43,63"}, {"7", "7,0"},     {"a,5", "0,5"},   {"3,x", "3,0"}, {"", "0,0"},
        {",", "0,0"},       {"1,2,3", "1,0"}, {"-4,-6", "-4,-6"}, {" 4 , 5 ", "4,5"},
    };
    for (const Caso& c : casos) {
        // The same value is written as both Dimensao and bank 1's Valor, so both readers must
        // parse it the same way. Traces: "7" gives 7,0; "a,5" gives 0,5; "1,2,3" gives 1,0 because
        // "2,3" is no number; " 4 , 5 " is trimmed to 4,5.
        TPerifPosCheques& lista = Lista("[Cheque]\nDimensao=" + c.Valor + "\n[1]\nValor=" + c.Valor + "\n");
        EXPECT_EQ(P(lista.Dimensao()), c.Ponto) << c.Valor;
        EXPECT_EQ(P(lista[0].Valor), c.Ponto) << c.Valor;
    }
    // A key that is missing is (0, 0).
    EXPECT_EQ(Posicoes(Lista("[1]\nNome=X\n")[0]), "0,0 0,0 0,0 0,0 0,0 0,0 0,0 0,0");
}

// A coordinate whose distance from the size would not fit a page-mode position is refused when the
// text is read, naming where it stands; the bounds themselves are read.
TEST_F(ChequeLayouts, CoordinatesOutsideTheBoundsAreRefused) {
    struct Caso {
        std::string Texto;
        // An empty Erro means Load must succeed. If Load throws anyway, the message check below
        // fails, because the expected text would end in ": " with nothing after it.
        std::string Erro;  // empty: read
    };
    const std::vector<Caso> casos = {
        {"[Cheque]\nDimensao=5000000,93\n", "[Cheque] Dimensao=5000000,93"},
        {"[Cheque]\nDimensao=154,-5001\n", "[Cheque] Dimensao=154,-5001"},
        {"[001]\nValor=43,63\nAno=2147483647,38\n", "[001] Ano=2147483647,38"},
        {"[7]\nComplemento=-5001\n", "[7] Complemento=-5001"},
        {"[Cheque]\nDimensao=5000,-5000\n[1]\nValor=-5000,5000\n", ""},
    };
    for (const Caso& c : casos) {
        testsupport::WriteFile(dir_ / "limites.ini", c.Texto);
        // Every case rewrites limites.ini and then builds a new list, so no earlier read is
        // reused.
        TPerifPosCheques lista((dir_ / "limites.ini").string());
        try {
            lista.Load();
            EXPECT_EQ(c.Erro, "") << c.Texto;
        } catch (const perif::EPosPrinterException& e) {
            EXPECT_EQ(std::string(e.what()), "Coordenada do cheque fora do limite de -5000 a 5000: " + c.Erro)
                << c.Texto;
        }
    }
}

TEST_F(ChequeLayouts, Encodings) {
    struct Caso {
        const char* Nome;
        std::string Bytes;
    };
    // The UTF-16 cases write "\000" before a digit because an octal escape takes up to three
    // digits; a shorter escape would swallow the digit. The s suffix keeps the embedded NULs in
    // the strings.
    const std::vector<Caso> casos = {
        {"system code page", "[104]\r\nNome=ECON\xD4MICA\r\n"s},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[104]\r\nNome=ECON\xC3\x94MICA\r\n"s},
        {"UTF-16 LE with its mark", "\xFF\xFE[\0001\0000\0004\0]\0\r\0\n\0N\0o\0m\0e\0=\0E\0C\0O\0N\0\xD4\0M\0I\0C\0A\0"s},
        {"UTF-16 BE with its mark", "\xFE\xFF\0[\0001\0000\0004\0]\0\n\0N\0o\0m\0e\0=\0E\0C\0O\0N\0\xD4\0M\0I\0C\0A"s},
    };
    for (const Caso& c : casos) {
        TPerifPosCheques& lista = Lista(c.Bytes);
        ASSERT_EQ(lista.Count(), 1) << c.Nome;
        EXPECT_EQ(lista[0].CodBanco, 104) << c.Nome;
        // Whatever the input encoding, the name must come out as UTF-8.
        EXPECT_EQ(lista[0].Nome, "ECONÔMICA") << c.Nome;
    }
}

TEST_F(ChequeLayouts, FileNameBesideTheProgram) {
    // The default constructor names the file beside the running program. The test finds the
    // program through /proc/self/exe, so it assumes Linux.
    TPerifPosCheques lista;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(lista.FileName(), exe.parent_path().string() + "/PerifPosCheque.ini");
    EXPECT_EQ(lista.ResourceName(), "PerifPosCheque");
    // Before any read, the size is 154,93 and the default bank is 0.
    EXPECT_EQ(P(lista.Dimensao()), "154,93");
    EXPECT_EQ(lista.BancoPadrao(), 0);
}

TEST_F(ChequeLayouts, ChangingTheFileReloads) {
    const auto primeiro = dir_ / "a.ini";
    const auto segundo = dir_ / "b.ini";
    testsupport::WriteFile(primeiro, "[1]\nNome=A\n");
    testsupport::WriteFile(segundo, "[1]\nNome=B\n");
    TPerifPosCheques lista(primeiro.string());
    EXPECT_EQ(lista.FindPosCheque(1, false)->Nome, "A");

    // Read again only after a change of name.
    testsupport::WriteFile(primeiro, "[1]\nNome=A2\n");
    // Setting the same name again does not reread, so the rewritten A2 stays unseen.
    lista.SetFileName(primeiro.string());
    EXPECT_EQ(lista.FindPosCheque(1, false)->Nome, "A");
    // A different name drops the loaded list, and the next lookup reads the new file.
    lista.SetFileName(segundo.string());
    EXPECT_EQ(lista.FindPosCheque(1, false)->Nome, "B");

    // A missing file is refused and the list stays as it was.
    const std::string falta = (dir_ / "falta.ini").string();
    try {
        // A missing file throws here, and both the name and the loaded layouts stay as they were.
        lista.SetFileName(falta);
        ADD_FAILURE() << "no exception";
    } catch (const perif::EPosPrinterException& e) {
        EXPECT_EQ(std::string(e.what()), "Arquivo: " + falta + " não encontrado");
    }
    EXPECT_EQ(lista.FileName(), segundo.string());
    EXPECT_EQ(lista.FindPosCheque(1, false)->Nome, "B");

    // No file: the built-in layouts.
    lista.SetFileName("");
    // An empty name falls back to the built-in resource.
    EXPECT_EQ(lista.FindPosCheque(1, false)->Nome, "BANCO DO BRASIL");
}

TEST_F(ChequeLayouts, ClearKeepsTheListLoaded) {
    TPerifPosCheques lista((dir_ / "nenhum.ini").string());
    ASSERT_NE(lista.FindPosCheque(341, false), nullptr);
    // Clear empties the list but keeps it marked as read. The size returns to 154,93 and the
    // default bank to 0. A fallback lookup then finds nothing instead of reading again.
    lista.Clear();
    EXPECT_EQ(lista.Count(), 0);
    EXPECT_EQ(P(lista.Dimensao()), "154,93");
    EXPECT_EQ(lista.BancoPadrao(), 0);
    EXPECT_EQ(lista.FindPosCheque(341, true), nullptr);
}

TEST_F(ChequeLayouts, MissingResource) {
    // The second argument names the resource. A resource that does not exist throws
    // EPerifRecursoNaoEncontrado at the first lookup and adds nothing to the list.
    TPerifPosCheques lista((dir_ / "nenhum.ini").string(), "OutrosLayouts");
    try {
        lista.FindPosCheque(1, true);
        ADD_FAILURE() << "no exception";
    } catch (const perif::EPerifRecursoNaoEncontrado& e) {
        EXPECT_STREQ(e.what(), "Recurso OutrosLayouts não encontrado");
    }
    EXPECT_EQ(lista.Count(), 0);
    // A file of its own needs no resource.
    testsupport::WriteFile(dir_ / "proprio.ini", "[1]\n");
    // Once an existing file is named, the layouts are read from it and the resource is never
    // consulted.
    lista.SetFileName((dir_ / "proprio.ini").string());
    EXPECT_NE(lista.FindPosCheque(1, false), nullptr);
}

}  // namespace
