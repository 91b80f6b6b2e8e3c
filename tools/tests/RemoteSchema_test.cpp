// The server's schema file, tools/station-tables/remote-schema.sql: it holds the tables the station
// declares, and the README's command that applies it gives a database whose tables the station opens.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/support/TestSupport.h"
#include "scale/tests/Processo.h"
#include "station/Banco.h"
#include "station/CriarTabelas.h"
#include "station/Tabelas.h"

namespace {

using namespace std::chrono_literals;
using namespace station;

const std::filesystem::path kFonte = SOURCE_DIR;
const std::string kArquivo = "tools/station-tables/remote-schema.sql";

// Qt SQL loads its drivers through the application object; it goes before Qt's own static objects.
class AmbienteQt : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char nome[] = "remote-schema-test";
        static char* argv[] = {nome, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }
    std::unique_ptr<QCoreApplication> app;
};
const auto* const kAmbiente = ::testing::AddGlobalTestEnvironment(new AmbienteQt);

TEST(RemoteSchema, FileHoldsTheTablesTheStationDeclares) {
    std::istringstream arquivo(testsupport::ReadFile(kFonte / kArquivo));
    std::string comandos;
    for (std::string linha; std::getline(arquivo, linha);)
        if (!linha.empty() && !linha.starts_with("--")) comandos += linha + '\n';
    const std::string esperado = SqlTabelasDados(dsPostgres).toStdString();
    if (comandos != esperado) {
        testsupport::WriteFile("remote-schema.sql.expected", esperado);
        ADD_FAILURE() << kArquivo << " no longer holds the station's tables sistema and produtos: its statements "
                      << "must be those of " << (std::filesystem::current_path() / "remote-schema.sql.expected").string();
    }
}

// psql with the private server's password; its output and exit status.
struct Saida {
    int status;
    std::string texto;
};
Saida Psql(std::vector<std::string> args) {
    args.insert(args.begin(), {"PGPASSWORD=" + testsupport::Env("STATION_TEST_PGPASSWORD"), "psql"});
    scaletest::Processo p("/usr/bin/env", std::move(args), scaletest::Processo::Erro::NaSaida);
    p.FecharEntrada();
    std::string texto = p.Tudo(30s);
    return {p.Fim(30s), std::move(texto)};
}

// A database of this test's own on the private server, dropped at the end.
class BancoDoTeste {
public:
    BancoDoTeste() : nome_("station_schema_" + std::to_string(::getpid())) { Superusuario("CREATE DATABASE " + nome_); }
    ~BancoDoTeste() { Superusuario("DROP DATABASE IF EXISTS " + nome_ + " WITH (FORCE)"); }
    BancoDoTeste(const BancoDoTeste&) = delete;
    BancoDoTeste& operator=(const BancoDoTeste&) = delete;
    const std::string& Nome() const { return nome_; }

    // One statement in this database, as the superuser.
    Saida Executar(const std::string& sql) const { return Psql(Opcoes(nome_, sql)); }

private:
    static std::vector<std::string> Opcoes(const std::string& banco, const std::string& sql) {
        return {"-v", "ON_ERROR_STOP=1", "-h", testsupport::Env("STATION_TEST_PGHOST"), "-p",
                testsupport::Env("STATION_TEST_PGPORT"), "-U", testsupport::Env("STATION_TEST_PGUSER"), "-d", banco,
                "-c", sql};
    }
    static void Superusuario(const std::string& sql) {
        const Saida s = Psql(Opcoes("postgres", sql));
        EXPECT_EQ(s.status, 0) << sql << ": " << s.texto;
    }
    std::string nome_;
};

// The README's psql command, pointed at `banco` on the private server: its host, port, user and
// database replaced, the file named from the repository.
std::vector<std::string> ComandoDoReadme(const std::string& banco) {
    std::istringstream readme(testsupport::ReadFile(kFonte / "README.md"));
    for (std::string linha; std::getline(readme, linha);) {
        if (!linha.starts_with("psql ") || linha.find(kArquivo) == std::string::npos) continue;
        std::istringstream palavras(linha.substr(5));
        std::vector<std::string> args;
        for (std::string p; palavras >> p;) {
            if (!args.empty()) {
                const std::string& opcao = args.back();
                if (opcao == "-h") p = testsupport::Env("STATION_TEST_PGHOST");
                if (opcao == "-p") p = testsupport::Env("STATION_TEST_PGPORT");
                if (opcao == "-U") p = testsupport::Env("STATION_TEST_PGUSER");
                if (opcao == "-d") p = banco;
                if (opcao == "-f") p = (kFonte / p).string();
            }
            args.push_back(p);
        }
        return args;
    }
    return {};
}

// The tables made by the README's command open with every declared field checked, and a product the
// suite adds gets its code from the server, as the station looks it up.
TEST(RemoteSchema, TheReadmeCommandMakesTablesTheStationOpens) {
    REQUIRE_SERVICE("STATION_TEST_PGHOST");
    BancoDoTeste banco;
    const std::vector<std::string> comando = ComandoDoReadme(banco.Nome());
    ASSERT_FALSE(comando.empty()) << "README.md gives no psql command that applies " << kArquivo;
    const Saida aplicado = Psql(comando);
    ASSERT_EQ(aplicado.status, 0) << aplicado.texto;
    const Saida produto = banco.Executar(
        "INSERT INTO produtos (descricao, un, venda, codigo_balanca, balanca, ativo) "
        "VALUES ('QUEIJO MINAS FRESCAL KG', 'KG', 29.90, '123', true, true)");
    ASSERT_EQ(produto.status, 0) << produto.texto;

    TSessao sessao("sessao");
    sessao.SetSessionType(stRemote);
    sessao.SetRemoteAddress(testsupport::Env("STATION_TEST_PGHOST"));
    sessao.SetRemotePort(std::stoi(testsupport::Env("STATION_TEST_PGPORT")));
    sessao.SetRemoteUser(testsupport::Env("STATION_TEST_PGUSER"));
    sessao.SetRemotePassword(testsupport::Env("STATION_TEST_PGPASSWORD"));
    TBanco dados("banco", sessao);
    dados.SetRemoteDatabase(banco.Nome());
    TTabela sistema("sistema", dados, CamposSistema);
    TTabela produtos("produtos", dados, CamposProdutos);
    ASSERT_NO_THROW(sistema.Open());
    ASSERT_NO_THROW(produtos.Open());
    ASSERT_TRUE(produtos.Locate("codigo", "1"));
    EXPECT_DOUBLE_EQ(produtos.Campo("venda").Real(), 29.90);
    EXPECT_EQ(produtos.Campo("balanca").Texto(), "True");
}

}  // namespace
