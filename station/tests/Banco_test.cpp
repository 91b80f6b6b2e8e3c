// The database layer against real SQLite files: opening checks the declared fields against the
// stored columns, the current row and the record search, and the reading conventions.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/WaitLimits.h"
#include "platform/tests/support/TestSupport.h"
#include "station/Banco.h"
#include "station/ConexaoSql.h"
#include "station/CriarTabelas.h"
#include "station/tests/Apoio.h"
#include "station/tests/FusoHorario.h"

using namespace station;

namespace {

const TDefCampo kCampos[] = {
    {"codigo", tcAutoInc},   {"nome", tcString, 20}, {"fixo", tcFixedChar, 5}, {"qtde", tcInteger},
    {"ativo", tcBoolean},    {"preco", tcFloat},     {"obs", tcMemo},          {"dia", tcDate},
    {"quando", tcDateTime},  {"resumo", tcString, 30, true},
};

const char* const kColunasCertas =
    "codigo INTEGER PRIMARY KEY AUTOINCREMENT, nome VARCHAR(20), fixo CHAR(5), qtde INTEGER, ativo BOOLEAN, "
    "preco FLOAT, obs TEXT, dia DATE, quando TIMESTAMP";

// A SQLite file `<pasta>/teste.db` made from raw SQL, so a test can store any column types.
void CriarArquivo(const std::filesystem::path& pasta, const std::string& colunas, const std::vector<std::string>& insercoes = {}) {
    TConexaoSql c(QStringLiteral("QSQLITE"));
    QSqlDatabase db = c.Banco();
    db.setDatabaseName(QString::fromStdString((pasta / "teste.db").string()));
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QString::fromStdString("CREATE TABLE teste (" + colunas + ")")));
    for (const std::string& sql : insercoes) ASSERT_TRUE(q.exec(QString::fromStdString(sql))) << sql;
    db.close();
}

class BancoLocal : public ::testing::Test {
protected:
    void SetUp() override {
        stationtest::App();
        banco.SetDirectory(pasta.Path());
    }
    std::string ErroAoAbrir() {
        try {
            tabela.Open();
        } catch (const EDatabaseError& e) {
            return e.what();
        }
        return "opened";
    }

    testsupport::TempDir pasta;
    TSessao sessao{"teste"};
    TBanco banco{"dados", sessao};
    TTabela tabela{"teste", banco, kCampos};
};

TEST_F(BancoLocal, StoredFieldsMustMatchTheDeclaration) {
    struct Caso {
        const char* colunas;
        const char* erro;
    };
    const Caso casos[] = {
        {"codigo INTEGER, nome VARCHAR(20), fixo CHAR(5), ativo BOOLEAN, preco FLOAT, obs TEXT, dia DATE, quando TIMESTAMP",
         "Field 'qtde' not found"},
        {"codigo INTEGER, nome VARCHAR(20), fixo CHAR(5), qtde VARCHAR(10), ativo BOOLEAN, preco FLOAT, obs TEXT, dia DATE, quando TIMESTAMP",
         "Type mismatch for field 'qtde', expecting: Integer actual: String"},
        {"codigo INTEGER, nome VARCHAR(20), fixo CHAR(5), qtde INTEGER, ativo INTEGER, preco FLOAT, obs TEXT, dia DATE, quando TIMESTAMP",
         "Type mismatch for field 'ativo', expecting: Boolean actual: Integer"},
        {"codigo INTEGER, nome VARCHAR(20), fixo CHAR(5), qtde INTEGER, ativo BOOLEAN, preco TEXT, obs TEXT, dia DATE, quando TIMESTAMP",
         "Type mismatch for field 'preco', expecting: Float actual: Memo"},
        {"codigo INTEGER, nome VARCHAR(20), fixo CHAR(5), qtde INTEGER, ativo BOOLEAN, preco FLOAT, obs VARCHAR(200), dia DATE, quando TIMESTAMP",
         "Type mismatch for field 'obs', expecting: Memo actual: String"},
        {"codigo INTEGER, nome VARCHAR(20), fixo CHAR(5), qtde INTEGER, ativo BOOLEAN, preco FLOAT, obs TEXT, dia TIMESTAMP, quando TIMESTAMP",
         "Type mismatch for field 'dia', expecting: Date actual: DateTime"},
        {"codigo VARCHAR(5), nome VARCHAR(20), fixo CHAR(5), qtde INTEGER, ativo BOOLEAN, preco FLOAT, obs TEXT, dia DATE, quando TIMESTAMP",
         "Type mismatch for field 'codigo', expecting: AutoInc actual: String"},
        {"codigo INTEGER, nome BLOB, fixo CHAR(5), qtde INTEGER, ativo BOOLEAN, preco FLOAT, obs TEXT, dia DATE, quando TIMESTAMP",
         "Type mismatch for field 'nome', expecting: String actual: BLOB"},
        // Accepted alternatives: other cases of names, other lengths, the wider and narrower kinds.
        {"CODIGO BIGINT, Nome TEXT, fixo VARCHAR(1), qtde SMALLINT, ativo BOOLEAN, preco DOUBLE PRECISION, obs TEXT, dia DATE, quando DATETIME",
         "opened"},
        {"codigo INT, nome CHAR(3), fixo TEXT, qtde BIGINT, ativo BOOLEAN, preco REAL, obs TEXT, dia DATE, quando TIMESTAMP, extra BLOB",
         "opened"},
    };
    for (const Caso& c : casos) {
        std::filesystem::remove(pasta / "teste.db");
        CriarArquivo(pasta.Path(), c.colunas);
        EXPECT_EQ(ErroAoAbrir(), c.erro) << c.colunas;
        EXPECT_EQ(tabela.Active(), std::string(c.erro) == "opened");
        tabela.Close();
    }
}

// A table file that cannot be read as a database is named in the message, whatever stands in its
// place; a missing file, or a database without the table, is a table that does not exist.
TEST_F(BancoLocal, MissingOrDamagedTableFileFailsToOpen) {
    CriarArquivo(pasta.Path(), kColunasCertas, {"INSERT INTO teste (codigo, nome) VALUES (1, 'um')"});
    const std::string inteiro = testsupport::ReadFile(pasta / "teste.db");
    ASSERT_GE(inteiro.size(), 8192u);  // pages of 4096 bytes: the schema, then the table's rows
    std::filesystem::remove(pasta / "teste.db");
    const std::string naoEBanco = "Table 'teste' cannot be read from " + (pasta / "teste.db").string() + ": it is not a database";
    struct Caso {
        const char* nome;
        std::function<void(const std::filesystem::path&)> colocar;
        std::string erro;
    } casos[] = {
        {"no file", [](const auto&) {}, "Table 'teste' does not exist"},
        {"text", [](const auto& f) { testsupport::WriteFile(f, "this is not a database file, only some text in its place"); },
         naoEBanco},
        {"cut in its header", [&](const auto& f) { testsupport::WriteFile(f, inteiro.substr(0, 60)); }, naoEBanco},
        {"cut after its first page", [&](const auto& f) { testsupport::WriteFile(f, inteiro.substr(0, inteiro.size() / 2)); },
         naoEBanco},
        {"its rows overwritten",
         [&](const auto& f) { testsupport::WriteFile(f, inteiro.substr(0, 4096) + std::string(4096, 'x') + inteiro.substr(8192)); },
         naoEBanco},
        {"empty", [](const auto& f) { testsupport::WriteFile(f, ""); }, naoEBanco},
        {"a folder", [](const auto& f) { std::filesystem::create_directory(f); }, naoEBanco},
        // Written by another user, as a settings tool run as root leaves it.
        {"not readable by this user",
         [&](const auto& f) {
             testsupport::WriteFile(f, inteiro);
             std::filesystem::permissions(f, std::filesystem::perms::none);
         },
         "Table 'teste' cannot be read from " + (pasta / "teste.db").string() + ": Permission denied"},
        {"a database without the table",
         [&](const auto& f) {
             TConexaoSql c(QStringLiteral("QSQLITE"));
             QSqlDatabase db = c.Banco();
             db.setDatabaseName(QString::fromStdString(f.string()));
             ASSERT_TRUE(db.open());
             ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE outra (codigo INTEGER)")));
         },
         "Table 'teste' does not exist"},
    };
    const testsupport::FilePermissionsApply comoUsuario;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::filesystem::remove_all(pasta / "teste.db");
        c.colocar(pasta / "teste.db");
        EXPECT_EQ(ErroAoAbrir(), c.erro);
        EXPECT_FALSE(tabela.Active());
    }
    // A search for a table never creates its file.
    std::filesystem::remove_all(pasta / "teste.db");
    ErroAoAbrir();
    EXPECT_FALSE(std::filesystem::exists(pasta / "teste.db"));
}

TEST_F(BancoLocal, MissingFolderFailsTheDatabase) {
    banco.SetDirectory(pasta / "nowhere");
    EXPECT_THROW(banco.Open(), EDatabaseError);
    EXPECT_FALSE(banco.Connected());
    EXPECT_THROW(tabela.Open(), EDatabaseError);
}

TEST_F(BancoLocal, OpenMakesTheFirstRowCurrentAndReadsEveryType) {
    CriarArquivo(pasta.Path(), kColunasCertas,
                 {"INSERT INTO teste (codigo, nome) VALUES (7, 'later row')",
                  "INSERT INTO teste VALUES (3, 'Queijo São Jorge', 'AB', 42, 1, 29.9, 'uma\nduas', '2024-03-07', "
                  "'2024-03-07 14:05:09')"});
    tabela.Open();
    ASSERT_TRUE(tabela.Active());
    struct Caso {
        const char* campo;
        const char* texto;
    };
    const Caso casos[] = {
        {"codigo", "3"},       {"NOME", "Queijo São Jorge"}, {"fixo", "AB"},
        {"qtde", "42"},        {"ativo", "True"},            {"preco", "29,9"},
        {"obs", "uma\nduas"},  {"dia", "07/03/2024"},        {"quando", "07/03/2024 14:05:09"},
        {"resumo", ""},  // calculated: never stored, always empty
    };
    for (const Caso& c : casos) EXPECT_EQ(tabela.Campo(c.campo).Texto(), c.texto) << c.campo;
    EXPECT_TRUE(tabela.Campo("ativo").Verdade());
    EXPECT_DOUBLE_EQ(tabela.Campo("preco").Real(), 29.9);
    EXPECT_TRUE(tabela.Campo("resumo").IsNull());
    EXPECT_THROW(tabela.Campo("undeclared"), EDatabaseError);
}

TEST_F(BancoLocal, LocateMovesToTheMatchOrKeepsTheRow) {
    CriarArquivo(pasta.Path(), kColunasCertas,
                 {"INSERT INTO teste (codigo, nome, ativo) VALUES (1, 'um', 0)",
                  "INSERT INTO teste (codigo, nome) VALUES (2, 'dois')"});
    EXPECT_THROW(
        {
            try {
                tabela.Locate("codigo", "2");
            } catch (const EDatabaseError& e) {
                EXPECT_STREQ(e.what(), "Cannot perform this operation on a closed dataset");
                throw;
            }
        },
        EDatabaseError);
    EXPECT_EQ(tabela.Campo("nome").Texto(), "") << "a closed table reads empty";

    tabela.Open();
    EXPECT_TRUE(tabela.Locate("codigo", "2"));
    EXPECT_EQ(tabela.Campo("nome").Texto(), "dois");
    EXPECT_EQ(tabela.Campo("ativo").Texto(), "") << "a null field reads empty";
    EXPECT_FALSE(tabela.Campo("ativo").Verdade());
    EXPECT_EQ(tabela.Campo("preco").Real(), 0);
    EXPECT_EQ(tabela.Campo("qtde").InteiroPrefixado(), 0);

    for (const char* semPar : {"3", "", "abc", "2 OR 1=1", "1; DROP TABLE teste"}) {
        EXPECT_FALSE(tabela.Locate("codigo", semPar)) << semPar;
        EXPECT_EQ(tabela.Campo("nome").Texto(), "dois") << "the current row stays after " << semPar;
    }
    EXPECT_TRUE(tabela.Locate("nome", "um"));  // a text key is bound as text
    EXPECT_EQ(tabela.Campo("codigo").Texto(), "1");
    EXPECT_EQ(tabela.Campo("ativo").Texto(), "False");
    EXPECT_FALSE(tabela.Locate("nome", "x' OR '1'='1"));

    // Opening an open table does nothing: the current row stays where the search left it.
    tabela.Open();
    EXPECT_EQ(tabela.Campo("codigo").Texto(), "1");
    tabela.Close();
    EXPECT_FALSE(tabela.Active());
    EXPECT_EQ(tabela.Campo("nome").Texto(), "");
}

// A column renamed in the file while the table is open: the next read fails naming the field instead
// of reading it empty, and so does the next opening.
TEST_F(BancoLocal, AColumnRenamedWhileOpenFailsTheNextRead) {
    CriarArquivo(pasta.Path(), kColunasCertas, {"INSERT INTO teste (codigo, nome) VALUES (1, 'um')"});
    tabela.Open();
    {
        TConexaoSql c(QStringLiteral("QSQLITE"));
        QSqlDatabase db = c.Banco();
        db.setDatabaseName(QString::fromStdString((pasta / "teste.db").string()));
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("ALTER TABLE teste RENAME COLUMN nome TO apelido")));
    }
    std::string erro = "found";
    try {
        tabela.Locate("codigo", "1");
    } catch (const EDatabaseError& e) {
        erro = e.what();
    }
    EXPECT_EQ(erro, "Field 'nome' not found") << "nome reads '" << tabela.Campo("nome").Texto() << "'";
    tabela.Close();
    EXPECT_EQ(ErroAoAbrir(), "Field 'nome' not found");
}

// The table made anew in its file with its columns in the reverse order while it is open: each field
// goes on reading its own column, wherever the rows have it now, not the one in its old place.
TEST_F(BancoLocal, ColumnsReorderedWhileOpenAreReadByName) {
    CriarArquivo(pasta.Path(), kColunasCertas,
                 {"INSERT INTO teste VALUES (3, 'Queijo', 'AB', 42, 1, 29.9, 'uma nota', '2024-03-07', "
                  "'2024-03-07 14:05:09')"});
    tabela.Open();
    ASSERT_EQ(tabela.Campo("nome").Texto(), "Queijo");
    {
        TConexaoSql c(QStringLiteral("QSQLITE"));
        QSqlDatabase db = c.Banco();
        db.setDatabaseName(QString::fromStdString((pasta / "teste.db").string()));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* sql :
             {"CREATE TABLE nova (quando TIMESTAMP, dia DATE, obs TEXT, preco FLOAT, ativo BOOLEAN, qtde INTEGER, "
              "fixo CHAR(5), nome VARCHAR(20), codigo INTEGER PRIMARY KEY AUTOINCREMENT)",
              "INSERT INTO nova SELECT quando, dia, obs, preco, ativo, qtde, fixo, nome, codigo FROM teste",
              "DROP TABLE teste", "ALTER TABLE nova RENAME TO teste"})
            ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << sql;
    }
    ASSERT_TRUE(tabela.Locate("codigo", "3"));
    struct Caso {
        const char* campo;
        const char* texto;
    };
    const Caso casos[] = {
        {"codigo", "3"}, {"nome", "Queijo"}, {"fixo", "AB"},         {"qtde", "42"},         {"ativo", "True"},
        {"preco", "29,9"}, {"obs", "uma nota"}, {"dia", "07/03/2024"}, {"quando", "07/03/2024 14:05:09"},
    };
    for (const Caso& c : casos) EXPECT_EQ(tabela.Campo(c.campo).Texto(), c.texto) << c.campo;
}

TEST_F(BancoLocal, EmptyTableReadsEmpty) {
    CriarArquivo(pasta.Path(), kColunasCertas);
    tabela.Open();
    EXPECT_EQ(tabela.Campo("nome").Texto(), "");
    EXPECT_FALSE(tabela.Locate("codigo", "1"));
}

TEST_F(BancoLocal, SettingsOfAnOpenSessionOrDatabaseCannotChange) {
    CriarArquivo(pasta.Path(), kColunasCertas);
    tabela.Open();  // opens the database and its session on the way
    EXPECT_TRUE(sessao.Active());
    EXPECT_TRUE(banco.Connected());
    EXPECT_THROW(sessao.SetSessionType(stRemote), EDatabaseError);
    EXPECT_THROW(banco.SetDirectory("/tmp"), EDatabaseError);
}

// The server comes from settings: only a host name or a dotted address reaches the connection, never
// a socket folder or further connection options, and nothing is tried for the others.
TEST(BancoRemoto, OnlyHostNamesAndAddressesReachTheServer) {
    stationtest::App();
    struct Caso {
        const char* host;
        const char* endereco;
        const char* erro;
    };
    const Caso casos[] = {
        {"/var/run/postgresql", "127.0.0.1", "Invalid remote host name '/var/run/postgresql'"},
        {"srv sslmode=disable", "127.0.0.1", "Invalid remote host name 'srv sslmode=disable'"},
        {"", "servidor.loja", "Invalid remote address 'servidor.loja'"},
        {"", "192.0.2.256", "Invalid remote address '192.0.2.256'"},
    };
    for (const Caso& c : casos) {
        TSessao sessao{"remota"};
        sessao.SetSessionType(stRemote);
        sessao.SetRemoteHost(c.host);
        sessao.SetRemoteAddress(c.endereco);
        sessao.SetRemotePort(12005);
        TBanco banco{"banco", sessao};
        std::string erro;
        try {
            banco.Open();
        } catch (const EDatabaseError& e) {
            erro = e.what();
        }
        EXPECT_EQ(erro, c.erro);
    }
}

// A server that accepts the connection and never answers: the open fails within the connection's
// limit (not after libpq's own wait) and says why.
TEST(BancoRemoto, AServerThatDoesNotAnswerFailsWithinTheLimit) {
    stationtest::App();
    testsupport::LoopbackListener mudo;
    TSessao sessao{"remota"};
    sessao.SetSessionType(stRemote);
    sessao.SetRemoteAddress("127.0.0.1");
    sessao.SetRemotePort(mudo.Port());
    TBanco banco{"banco", sessao};
    const auto inicio = std::chrono::steady_clock::now();
    try {
        banco.Open();
        ADD_FAILURE() << "opened on a server that does not answer";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("timeout expired"), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, perif::espera::kConexaoBanco + std::chrono::seconds(2));
    EXPECT_GE(mudo.Connections(), 1);
}

// The reading conventions on field values as the engines deliver them.
TEST(Campo, ReadingConventions) {
    const TDefCampo texto{"t", tcString, 20};
    const TDefCampo inteiro{"i", tcInteger};
    const TDefCampo logico{"b", tcBoolean};
    const TDefCampo real{"r", tcFloat};
    struct Caso {
        const TDefCampo* def;
        TValor valor;
        const char* texto;
        const char* prefixado;  // InteiroPrefixado as a number, or the failure's message
        int ouZero;
        bool textoVerdadeiro;
    };
    const Caso casos[] = {
        {&texto, std::monostate{}, "", "0", 0, false},
        {&texto, std::string("12"), "12", "12", 12, false},
        {&texto, std::string("-5"), "-5", "''0-5'' is not a valid integer value", -5, false},
        {&texto, std::string("abc"), "abc", "''0abc'' is not a valid integer value", 0, false},
        {&texto, std::string(" 7"), " 7", "''0 7'' is not a valid integer value", 7, false},
        {&texto, std::string("99999999999"), "99999999999", "''099999999999'' is not a valid integer value", 0, false},
        {&texto, std::string("true"), "true", "''0true'' is not a valid integer value", 0, true},
        {&texto, std::string(" TRUE"), " TRUE", "''0 TRUE'' is not a valid integer value", 0, false},
        {&inteiro, int64_t{9600}, "9600", "9600", 9600, false},
        {&inteiro, int64_t{-1}, "-1", "''0-1'' is not a valid integer value", -1, false},
        {&logico, true, "True", "''0True'' is not a valid integer value", 0, true},
        {&logico, false, "False", "''0False'' is not a valid integer value", 0, false},
        {&real, 2.5, "2,5", "''02,5'' is not a valid integer value", 0, false},
    };
    for (const Caso& c : casos) {
        const TCampo campo(*c.def, c.valor);
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(campo.Texto(), c.texto);
        std::string prefixado;
        try {
            prefixado = std::to_string(campo.InteiroPrefixado());
        } catch (const EConvertError& e) {
            prefixado = e.what();
        }
        EXPECT_EQ(prefixado, c.prefixado);
        EXPECT_EQ(campo.InteiroOuZero(), c.ouZero);
        EXPECT_EQ(campo.TextoVerdadeiro(), c.textoVerdadeiro);
    }
}

TEST(OcultarSegredos, BlanksEverySecretAlsoInItsQuotedForm) {
    const std::vector<std::string> segredos = {"", "s3cr'et", "pubrexl@61829357469"};
    EXPECT_EQ(OcultarSegredos("password=s3cr\\'et failed; again s3cr'et; key pubrexl@61829357469", segredos),
              "password=**** failed; again ****; key ****");
    EXPECT_EQ(OcultarSegredos("nothing to hide", segredos), "nothing to hide");
}

// A secret is hidden where it stands as a value, and only there, so that the message stays readable.
TEST(OcultarSegredos, HidesASecretOnlyWhereItStandsAsAValue) {
    struct Caso {
        std::vector<std::string> segredos;
        std::string texto;
        std::string visto;
    } casos[] = {
        {{"x"}, "database \"naoexiste\" does not exist", "database \"naoexiste\" does not exist"},
        {{"x"}, "password authentication failed for user \"x\"", "password authentication failed for user \"****\""},
        {{"ab"}, "tables ab, cab and abc: ab", "tables ****, cab and abc: ****"},
        {{"São"}, "São Paulo, Sãoz", "**** Paulo, Sãoz"},
        // An edge that is no letter or digit needs no break beside it; one that is, still does.
        {{"@dm1n"}, "user x@dm1n, key @dm1nz", "user x****, key @dm1nz"},
        {{"s3cr3t!"}, "was s3cr3t!x, not as3cr3t!", "was ****x, not as3cr3t!"},
        // The echoed connection text: the password's value goes whatever it is.
        {{}, "host='db' password='s3cr\\'et x' dbname='nfce'", "host='db' password=**** dbname='nfce'"},
        {{}, "host=db PASSWORD=abc dbname=nfce", "host=db PASSWORD=**** dbname=nfce"},
        {{"s3cr'et"}, "user=a password='s3cr\\'et'", "user=a password=****"},
        {{}, "no password=", "no password=****"},
        {{}, "the password='unterminated", "the password=****"},
        {{}, "mypassword=kept", "mypassword=kept"},
    };
    for (const auto& c : casos) EXPECT_EQ(OcultarSegredos(c.texto, c.segredos), c.visto) << c.texto;
}

// A server's text on one line, its secrets hidden, cut at a character's end with a mark; reading no
// more of it than it keeps once its blanks are folded, and never more than kMaximoLidoServidor bytes.
TEST(TextoDoServidor, OneShortLineWithTheSecretsHidden) {
    const std::string marca = "\u2026 (cut)";
    const std::string longo(kMaximoTextoServidor - 1, 'x');
    const std::string cauda(40, 'z');
    // Blanks after `antes` bytes, so that what follows them stands at byte `fim` (from 0).
    const auto brancosAte = [](size_t fim, size_t antes) { return std::string(fim - antes, ' '); };
    const std::string ab = "A" + std::string(600, ' ') + "B";
    // Where a text cut at kMaximoLidoServidor bytes ends: with no secret, its last 8 bytes are left
    // out for one across the end.
    const size_t fimDoLido = kMaximoLidoServidor - 8;
    struct Caso {
        const char* nome;
        std::string texto;
        std::vector<std::string> segredos;
        std::string visto;
    } casos[] = {
        {"a reason", "FATAL:  password authentication failed\n\tfor user \"s3cr3t\"\n", {"s3cr3t"},
         "FATAL: password authentication failed for user \"****\""},
        {"blanks only", " \n\t ", {}, ""},
        {"as long as kept", longo + "y", {}, longo + "y"},
        {"longer", longo + "yz", {}, longo + "y" + marca},
        {"blanks after the end", longo + "y" + std::string(10000, ' ') + "\n", {}, longo + "y"},
        {"blanks after the end past the bytes read", longo + "y" + std::string(kMaximoLidoServidor, ' '), {},
         longo + "y" + marca},
        // The 500 bytes count the text as shown, a run of blanks as one.
        {"a reason behind a blank-padded value",
         "ERROR:  duplicate key value\nDETAIL:  Key (codigo)=(ABC" + std::string(600, ' ') + ") already exists.", {},
         "ERROR: duplicate key value DETAIL: Key (codigo)=(ABC ) already exists."},
        {"a reason behind empty lines", "ERROR:  A" + std::string(1000, '\n') + "B: the reason", {},
         "ERROR: A B: the reason"},
        {"a reason that ends at the bytes read", ab + brancosAte(kMaximoLidoServidor - 1, ab.size()) + "C", {},
         "A B C"},
        {"a reason past the bytes read", ab + brancosAte(kMaximoLidoServidor, ab.size()) + "C", {}, "A B" + marca},
        // The character across the end goes whole.
        {"a letter of two bytes across the end", longo + "\u00e7\u00e3o", {}, longo + marca},
        // The read's own end is cut at a character's end too.
        {"a letter of two bytes across the read's end", "b" + brancosAte(fimDoLido - 1, 1) + "\u00e7" + cauda, {},
         "b" + marca},
        {"a sign of three bytes across the read's end", "b" + brancosAte(fimDoLido - 2, 1) + "\u20ac" + cauda, {},
         "b" + marca},
        // A secret across the end leaves none of itself behind.
        {"a secret across the end", longo.substr(1) + " s3cr3t and more", {"s3cr3t"}, longo.substr(1) + " *" + marca},
        {"a secret across the read's end", "A" + brancosAte(kMaximoLidoServidor - 3, 1) + "s3cr3t", {"s3cr3t"},
         "A" + marca},
        {"a secret before the end", std::string(400, 'x') + " s3cr3t " + std::string(400, 'y'), {"s3cr3t"},
         std::string(400, 'x') + " **** " + std::string(kMaximoTextoServidor - 406, 'y') + marca},
        // Hidden as it stands, before its blanks are folded.
        {"a secret that holds a run of blanks", "senha pa  ss recusada", {"pa  ss"}, "senha **** recusada"},
    };
    for (const Caso& c : casos) EXPECT_EQ(TextoDoServidor(c.texto.c_str(), c.segredos), c.visto) << c.nome;
    EXPECT_EQ(TextoDoServidor(nullptr, {}), "");
}

// A server's text can hold any character (a view, trigger or function raises what it likes): its
// controls are named, and the limit counts the text as shown, names included, never splitting one.
TEST(TextoDoServidor, ControlCharactersNamedWithinTheLimit) {
    const std::string marca = "\u2026 (cut)";
    std::string sinos;
    for (size_t i = 0; i < kMaximoTextoServidor / 3; ++i) sinos += "[7]";
    struct Caso {
        const char* nome;
        std::string texto;
        std::vector<std::string> segredos;
        std::string visto;
    } casos[] = {
        {"escapes, bell, backspace, delete and a C1 control",
         "NOTICE:  A\x1B[31mRED\x1B[0m B\x07 C\x08" "D\x7F E\nF \u009B São\n", {},
         "NOTICE: A[ESC][31mRED[ESC][0m B[7] C[BS]D[127] E F [155] São"},
        {"a byte that is no UTF-8", "ERROR:  Servi\xE7o", {}, "ERROR: Servi[231]o"},
        {"a name that ends at the limit", std::string(kMaximoTextoServidor - 5, 'x') + "\x1B", {},
         std::string(kMaximoTextoServidor - 5, 'x') + "[ESC]"},
        {"a name that would pass the limit", std::string(kMaximoTextoServidor - 3, 'x') + "\x1B" "y", {},
         std::string(kMaximoTextoServidor - 3, 'x') + marca},
        {"controls only", std::string(kMaximoTextoServidor, '\x07'), {}, sinos + marca},
        // Hidden as it stands, before its control is named.
        {"a secret that holds a control", "senha pa\x1Bss recusada", {"pa\x1Bss"}, "senha **** recusada"},
    };
    for (const Caso& c : casos) EXPECT_EQ(TextoDoServidor(c.texto.c_str(), c.segredos), c.visto) << c.nome;
}

}  // namespace
