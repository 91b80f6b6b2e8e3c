// The remote data session against a real PostgreSQL: the shared test server (STATION_TEST_PG*) for
// most tests, and a server of the test's own for the tests that stop, freeze or restart it. Each test
// gets a database and a login role of its own, made with the superuser and dropped afterwards.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/WaitLimits.h"
#include "station/Aplicacao.h"
#include "station/ConexaoSql.h"
#include "station/CriarTabelas.h"
#include "station/Dm.h"
#include "station/FrmPesagem.h"
#include "station/Tabelas.h"
#include "station/tests/Apoio.h"
#include "station/tests/Avisos.h"
#include "station/tests/EstacaoNaTela.h"
#include "station/tests/EstacaoTeste.h"
#include "station/tests/FusoHorario.h"
#include "station/tests/PostgresFalso.h"
#include "station/tests/PostgresPrivado.h"

using namespace station;
using namespace std::chrono_literals;

namespace {

const char* const kAlerta = "Conexão com o Banco de dados não configurada!";
const char* const kNaoEncontrada = "Impressora não encontrada";  // the end of every receipt here: no print queue

// A server the tests reach, and its superuser.
struct TServidorTeste {
    std::string Host;
    std::string Porta;
    std::string Usuario;
    std::string Senha;
};

class Remoto : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SERVICE("STATION_TEST_PGHOST");
        Preparar({testsupport::Env("STATION_TEST_PGHOST"), testsupport::Env("STATION_TEST_PGPORT"),
                  testsupport::Env("STATION_TEST_PGUSER"), testsupport::Env("STATION_TEST_PGPASSWORD")});
    }

    void Preparar(TServidorTeste s) {
        servidorTeste = std::move(s);
        // The test server listens on a free port, not on the station's usual one.
        ::setenv("STATION_REMOTE_DB_PORT", servidorTeste.Porta.c_str(), 1);
        stationtest::App();
        static std::atomic<int> contador{0};
        const std::string sufixo = std::to_string(::getpid()) + "_" + std::to_string(++contador);
        nome = "station_e_" + sufixo;
        senha = "Pw" + sufixo.substr(0, 8);
        Super([&](QSqlQuery& q) {
            Exec(q, "CREATE ROLE " + nome + " LOGIN PASSWORD '" + senha + "'");
            Exec(q, "CREATE DATABASE " + nome + " OWNER " + nome);
        });
        criado = true;
        ComoDono([](const QSqlDatabase& db) { CriarTabelasDados(db, dsPostgres, {}); });
    }

    void TearDown() override {
        if (!criado) return;
        Super([&](QSqlQuery& q) {
            Exec(q, "DROP DATABASE IF EXISTS " + nome + "_tarde WITH (FORCE)");
            Exec(q, "DROP DATABASE IF EXISTS " + nome + " WITH (FORCE)");
            Exec(q, "DROP ROLE IF EXISTS " + nome);
        });
    }

    static void Exec(QSqlQuery& q, const std::string& sql) {
        ASSERT_TRUE(q.exec(QString::fromStdString(sql))) << sql << ": " << q.lastError().text().toStdString();
    }

    void Abrir(TConexaoSql& c, const std::string& banco, const std::string& usuario, const std::string& pw) const {
        QSqlDatabase db = c.Banco();
        db.setHostName(QString::fromStdString(servidorTeste.Host));
        db.setPort(std::stoi(servidorTeste.Porta));
        db.setDatabaseName(QString::fromStdString(banco));
        db.setUserName(QString::fromStdString(usuario));
        db.setPassword(QString::fromStdString(pw));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }

    template <typename F>
    void Super(F f) {
        TConexaoSql c(QStringLiteral("QPSQL"));
        Abrir(c, "postgres", servidorTeste.Usuario, servidorTeste.Senha);
        QSqlQuery q(c.Banco());
        f(q);
    }

    template <typename F>
    void ComoDono(F f, const std::string& banco = "") {
        TConexaoSql c(QStringLiteral("QPSQL"));
        Abrir(c, banco.empty() ? nome : banco, nome, senha);
        f(c.Banco());
    }

    // A working directory whose `path` points at this test's database.
    TOpcoesDemo Opcoes(const std::string& hostserver, const std::string& pw) {
        TOpcoesDemo o;
        o.Dados = trabalho / "dados";
        o.Remoto = true;
        o.HostServer = hostserver;
        o.Banco = nome;
        o.Usuario = nome;
        o.Senha = pw;
        return o;
    }

    // The weighing station's options on this test's database: the scale simulator, its weighing timer
    // every 50 ms, no print queue.
    TOpcoesDemo OpcoesEstacao(const stationtest::BalancaSimulada& balanca, const std::string& banco = "") {
        TOpcoesDemo o = stationtest::Opcoes(balanca.Porta());
        const TOpcoesDemo remoto = Opcoes("127.0.0.1", senha);
        o.Dados = remoto.Dados;
        o.Remoto = true;
        o.HostServer = remoto.HostServer;
        o.Usuario = remoto.Usuario;
        o.Senha = remoto.Senha;
        o.Banco = banco.empty() ? nome : banco;
        o.Intervalo = 50;
        return o;
    }

    TServidorTeste servidorTeste;
    stationtest::DiretorioTrabalho trabalho;
    std::string nome;
    std::string senha;
    bool criado = false;
};

// Every declared field of `sistema`, and of each product of `codigos`, reads the same from the
// server as from the local files; the last product stays current.
void LeComoOsArquivos(Tdm& remoto, Tdm& local, std::initializer_list<const char*> codigos) {
    for (auto tabela : {&Tdm::tblsistema, &Tdm::tblprod}) {
        TTabela& r = remoto.*tabela;
        TTabela& l = local.*tabela;
        r.Open();
        l.Open();
        for (const char* codigo : codigos) {
            if (&r == &remoto.tblprod) {
                ASSERT_TRUE(r.Locate("codigo", codigo));
                ASSERT_TRUE(l.Locate("codigo", codigo));
            }
            for (const TDefCampo& c : r.Campos())
                EXPECT_EQ(r.Campo(c.Nome).Texto(), l.Campo(c.Nome).Texto()) << r.TableName() << "." << c.Nome << " " << codigo;
        }
    }
}

// Every declared field of every row reads the same from the server as from the SQLite files made
// from the same rows.
TEST_F(Remoto, GoodLoginReadsTablesLikeTheLocalFiles) {
    for (const char* servidor : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(servidor);
        CriarDiretorioTrabalho(trabalho.Path(), Opcoes(servidor, senha));
        Tdm remoto;
        stationtest::VigiaModais vigia;
        remoto.DataModuleCreate();
        EXPECT_TRUE(vigia.Vistas().empty());
        EXPECT_EQ(remoto.sessao.SessionType(), stRemote);
        ASSERT_TRUE(remoto.dbdados.Connected());

        stationtest::DiretorioTrabalho outro;
        CriarDiretorioTrabalho(outro.Path(), {});
        Tdm local;
        local.DataModuleCreate();
        ASSERT_TRUE(local.dbdados.Connected());

        ASSERT_NO_FATAL_FAILURE(LeComoOsArquivos(remoto, local, {"1", "2"}));
        EXPECT_EQ(remoto.tblsistema.Campo("fantasia").Texto(), "MERCADO MODELO");
        EXPECT_DOUBLE_EQ(remoto.tblprod.Campo("venda").Real(), 39.90);
        EXPECT_FALSE(remoto.tblprod.Locate("codigo", "9"));
        EXPECT_FALSE(remoto.tblprod.Locate("codigo", "1 OR 1=1"));
        EXPECT_EQ(remoto.tblprod.Campo("codigo_balanca").Texto(), "456") << "the current row stays";
        remoto.tbliescpos.Open();  // the profiles stay in the working directory
        EXPECT_EQ(remoto.tbliescpos.Campo("largura").Texto(), "48");
    }
}

TEST_F(Remoto, RefusedLoginShowsTheAlertOnceAndHidesThePassword) {
    const std::string errada = "Wr0ng'pw";
    CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", errada));
    const stationtest::RegistroAvisos log;
    stationtest::VigiaModais vigia;
    {
        TObjetosAplicacao objetos;
        objetos.Criar();
        ASSERT_NE(frmpesagem, nullptr) << "start-up goes on";
        EXPECT_FALSE(dm->dbdados.Connected());
        try {
            dm->dbdados.Open();
            ADD_FAILURE() << "a wrong password logged in";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()).find(errada), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("Wr0ng"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(nome), std::string::npos) << "the database is named: " << e.what();
        }
    }
    ASSERT_EQ(vigia.Vistas().size(), 2u);
    EXPECT_TRUE(vigia.Vistas()[0].Alerta);
    EXPECT_EQ(vigia.Vistas()[0].Texto, kAlerta);
    // The weighing screen's opening of `sistema` fails again, through the standard report, which
    // logs what it shows.
    EXPECT_FALSE(vigia.Vistas()[1].Alerta);
    EXPECT_EQ(vigia.Vistas()[1].Texto.find("Wr0ng"), std::string::npos) << vigia.Vistas()[1].Texto;
    EXPECT_NE(log.Texto().find("Erro: " + vigia.Vistas()[1].Texto + "\n"), std::string::npos) << log.Texto();
}

// A port on loopback where nothing listens.
int PortaFechada() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A data database that cannot be opened at start-up: the box keeps its fixed text, and the log gets
// the reason at once, without the password.
TEST_F(Remoto, AFailureAtStartUpIsLoggedWithItsReason) {
    testsupport::LoopbackListener mudo;  // takes the connection and never answers, TLS or not
    struct Caso {
        const char* nome;
        std::string porta;
        std::string senha;
        std::string motivo;
    } casos[] = {
        {"a wrong password", servidorTeste.Porta, "Wr0ng'pw", "password authentication failed for user \"" + nome + "\""},
        {"a stopped server", std::to_string(PortaFechada()), senha, "Connection refused"},
        {"a server that does not answer", std::to_string(mudo.Port()), senha, "timeout expired"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const stationtest::VariavelDeAmbiente porta("STATION_REMOTE_DB_PORT", c.porta);
        CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", c.senha));
        const stationtest::RegistroAvisos log;
        stationtest::VigiaModais vigia;
        Tdm d;
        d.DataModuleCreate();
        ASSERT_EQ(vigia.Vistas().size(), 1u);
        EXPECT_EQ(vigia.Vistas()[0].Texto, kAlerta);
        const std::string linhas = log.Texto();
        const std::string inicio = "Conexão com o Banco de dados não configurada: Cannot connect to database '" + nome + "'";
        EXPECT_TRUE(linhas.starts_with(inicio)) << linhas;
        EXPECT_NE(linhas.find(c.motivo), std::string::npos) << linhas;
        EXPECT_EQ(linhas.find(c.senha), std::string::npos) << linhas;
        EXPECT_EQ(linhas.find("Wr0ng"), std::string::npos) << linhas;
    }
}

// The server's values read as the local files' do, for every declared type and the values that the
// demonstration rows lack: fractions of a second, a time with its zone, infinity, padded text, nulls.
TEST_F(Remoto, EveryTypeReadsLikeTheLocalFiles) {
    ComoDono([](const QSqlDatabase& db) {
        QSqlQuery q(db);
        Exec(q, "CREATE TABLE teste (codigo serial, nome varchar(20), fixo char(5), qtde bigint, ativo boolean, "
                "preco double precision, taxa real, obs text, dia date, quando timestamp, marca timestamptz)");
        Exec(q, "INSERT INTO teste VALUES (3, 'Queijo São Jorge', 'AB', 42, true, 'Infinity', 29.9, E'uma\\nduas', "
                "'2024-03-07', '2024-03-07 14:05:09.75', '2024-03-07 14:05:09-03')");
        Exec(q, "INSERT INTO teste (codigo) VALUES (4)");
    });
    const TDefCampo campos[] = {
        {"codigo", tcAutoInc},   {"nome", tcString, 20}, {"fixo", tcFixedChar, 5}, {"qtde", tcInteger},
        {"ativo", tcBoolean},    {"preco", tcFloat},     {"taxa", tcFloat},        {"obs", tcMemo},
        {"dia", tcDate},         {"quando", tcDateTime}, {"marca", tcDateTime},
    };
    CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", senha));
    Tdm d;
    d.DataModuleCreate();
    TTabela tabela{"teste", d.dbdados, campos};
    tabela.Open();
    const std::pair<const char*, const char*> textos[] = {
        {"codigo", "3"},  {"nome", "Queijo São Jorge"}, {"fixo", "AB"},          {"qtde", "42"},
        {"ativo", "True"}, {"taxa", "29,9"},            {"obs", "uma\nduas"},    {"dia", "07/03/2024"},
        {"quando", "07/03/2024 14:05:09"},               {"marca", "07/03/2024 17:05:09"},  // in UTC
    };
    for (const auto& [campo, texto] : textos) EXPECT_EQ(tabela.Campo(campo).Texto(), texto) << campo;
    EXPECT_EQ(tabela.Campo("preco").Real(), std::numeric_limits<double>::infinity());

    ASSERT_TRUE(tabela.Locate("codigo", "4"));
    for (const TDefCampo& c : std::span(campos).subspan(1)) EXPECT_TRUE(tabela.Campo(c.Nome).IsNull()) << c.Nome;
    EXPECT_TRUE(tabela.Locate("nome", "Queijo São Jorge"));
    EXPECT_EQ(tabela.Campo("codigo").Texto(), "3");
}

// The database's own settings change how the server writes numbers, dates and times, never the values
// the station reads: every declared field of the same rows reads as from the local files, a price of
// 1234.56 is 1234.56, and the values that the local files cannot hold (infinities, fractions of a
// second, times with a zone) read as they do without the settings. A column that no field declares
// may be of any type.
TEST_F(Remoto, TheDatabasesSettingsDoNotChangeTheValuesRead) {
    std::vector<TLinha> sistema = LinhasSistemaDemo({});
    sistema[0].emplace_back("ibpt_vigencia", QStringLiteral("2024-03-07"));
    std::vector<TLinha> produtos = LinhasProdutosDemo();
    produtos[0].emplace_back("data_hora_ultima_alteracao", QStringLiteral("2024-03-07 14:05:09"));
    produtos[1].emplace_back("data_hora_ultima_alteracao", QStringLiteral("1969-07-20 20:17:40"));
    produtos.push_back({{"descricao", QStringLiteral("AÇAÍ NA TIGELA")}, {"venda", 1234.56}, {"custo", 0.1},
                        {"qtde", -2.5e-7}, {"valor_minimo_de_venda", 1e20}, {"balanca", false}, {"ativo", true},
                        {"validade", -7}});
    ComoDono([&](const QSqlDatabase& db) {
        QSqlQuery q(db);
        Exec(q, "DROP TABLE sistema, produtos");
        CriarTabela(db, "sistema", CamposSistema, dsPostgres, sistema);
        CriarTabela(db, "produtos", CamposProdutos, dsPostgres, produtos);
        // A time with its zone, stored as the same instant as the local file's.
        Exec(q, "SET TimeZone = 'UTC'");
        Exec(q, "ALTER TABLE produtos ALTER COLUMN data_hora_ultima_alteracao TYPE timestamptz");
        // A column that no field declares, of a type that the server cannot send in binary form.
        Exec(q, "ALTER TABLE produtos ADD COLUMN direitos aclitem");
        Exec(q, "CREATE TABLE teste (codigo serial, dia date, quando timestamp, marca timestamptz, taxa real)");
        Exec(q, "INSERT INTO teste VALUES (1, 'infinity', '-infinity', 'infinity', 29.9), "
                "(2, '1969-07-20', '1999-12-31 23:59:59.75', '2024-03-07 14:05:09.5-03', -0.1)");
    });
    Super([&](QSqlQuery& q) {
        for (const char* ajuste : {"extra_float_digits = -10", "DateStyle = 'SQL, DMY'", "TimeZone = 'Asia/Kathmandu'",
                                   "IntervalStyle = 'sql_standard'"})
            Exec(q, "ALTER DATABASE " + nome + " SET " + ajuste);
    });

    CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", senha));
    Tdm remoto;
    remoto.DataModuleCreate();
    ASSERT_TRUE(remoto.dbdados.Connected());
    stationtest::DiretorioTrabalho outro;
    CriarDiretorioTrabalho(outro.Path(), {});
    CriarArquivoTabela(outro / "dados", "sistema", CamposSistema, sistema);
    CriarArquivoTabela(outro / "dados", "produtos", CamposProdutos, produtos);
    Tdm local;
    local.DataModuleCreate();
    ASSERT_TRUE(local.dbdados.Connected());
    ASSERT_NO_FATAL_FAILURE(LeComoOsArquivos(remoto, local, {"1", "2", "3"}));
    EXPECT_EQ(remoto.tblprod.Campo("venda").Real(), 1234.56);

    const TDefCampo campos[] = {{"codigo", tcAutoInc}, {"dia", tcDate}, {"quando", tcDateTime}, {"marca", tcDateTime},
                                {"taxa", tcFloat}};
    TTabela teste{"teste", remoto.dbdados, campos};
    teste.Open();
    const struct {
        const char* codigo;
        const char* campo;
        const char* texto;
    } textos[] = {
        {"1", "dia", "infinity"},      {"1", "quando", "-infinity"},           {"1", "marca", "infinity"},
        {"1", "taxa", "29,9"},         {"2", "dia", "20/07/1969"},             {"2", "quando", "31/12/1999 23:59:59"},
        {"2", "marca", "07/03/2024 17:05:09"},  // in UTC
        {"2", "taxa", "-0,1"},
    };
    for (const auto& t : textos) {
        ASSERT_TRUE(teste.Locate("codigo", t.codigo));
        EXPECT_EQ(teste.Campo(t.campo).Texto(), t.texto) << t.campo << " " << t.codigo;
    }
}

TEST_F(Remoto, ServerTablesAreCheckedLikeLocalOnes) {
    struct Caso {
        const char* sql;
        TTabela Tdm::*tabela;
        const char* erro;
    };
    const Caso casos[] = {
        {"ALTER TABLE produtos ALTER COLUMN venda TYPE varchar(20)", &Tdm::tblprod,
         "Type mismatch for field 'venda', expecting: Float actual: String"},
        {"ALTER TABLE sistema DROP COLUMN cep", &Tdm::tblsistema, "Field 'cep' not found"},
        {"DROP TABLE sistema", &Tdm::tblsistema, "Table 'sistema' does not exist"},
        {"ALTER TABLE produtos ALTER COLUMN codigo TYPE bigint, ALTER COLUMN venda TYPE real", &Tdm::tblprod, ""},
    };
    CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", senha));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        ComoDono([&](const QSqlDatabase& db) {
            QSqlQuery q(db);
            Exec(q, "DROP TABLE IF EXISTS sistema");
            Exec(q, "DROP TABLE IF EXISTS produtos");
            CriarTabelasDados(db, dsPostgres, {});
            Exec(q, c.sql);
        });
        Tdm d;
        d.DataModuleCreate();
        ASSERT_TRUE(d.dbdados.Connected());
        std::string erro;
        try {
            (d.*c.tabela).Open();
        } catch (const EDatabaseError& e) {
            erro = e.what();
        }
        EXPECT_EQ(erro, c.erro);
    }
}

// libpq's own TLS variables reach the connection, and PGSSLMODE replaces the station's `prefer`. A
// host at the server's address that declines TLS and asks for the password in clear text gets it
// under the default, which checks nobody, and never under `require` or `verify-full`; the test's
// server, which has no TLS, serves under the default and is refused under `require`.
TEST_F(Remoto, TheEnvironmentsTlsModeReplacesTheDefault) {
    stationtest::ServidorTextoClaro impostor;
    struct Caso {
        std::optional<std::string> modo;
        bool aoImpostor;
        std::string motivo;  // of the failure to connect; "" when it connects
    } casos[] = {
        {std::nullopt, false, ""},
        {"require", false, "server does not support SSL, but SSL was required"},
        {std::nullopt, true, "password authentication failed"},
        {"require", true, "server does not support SSL, but SSL was required"},
        {"verify-full", true, "server does not support SSL, but SSL was required"},
    };
    CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", senha));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo.value_or("nothing set") + (c.aoImpostor ? ", the impostor" : ", the server"));
        const stationtest::VariavelDeAmbiente modo("PGSSLMODE", c.modo);
        const stationtest::VariavelDeAmbiente porta(
            "STATION_REMOTE_DB_PORT", c.aoImpostor ? std::to_string(impostor.Porta()) : servidorTeste.Porta);
        const size_t senhas = impostor.Senhas().size();
        const int conexoes = impostor.Conexoes();
        stationtest::VigiaModais vigia;
        Tdm d;
        d.DataModuleCreate();
        EXPECT_EQ(d.dbdados.Connected(), c.motivo.empty());
        std::string erro;
        try {
            d.tblsistema.Open();
        } catch (const EDatabaseError& e) {
            erro = e.what();
        }
        EXPECT_EQ(erro.empty(), c.motivo.empty()) << erro;
        EXPECT_NE(erro.find(c.motivo), std::string::npos) << erro;
        EXPECT_EQ(erro.find(senha), std::string::npos) << erro;
        if (!c.aoImpostor) continue;
        EXPECT_GT(impostor.Conexoes(), conexoes) << "it was asked";
        const std::vector<std::string> recebidas = impostor.Senhas();
        EXPECT_EQ(recebidas.size() > senhas, !c.modo) << "the password went only where nothing asks for TLS";
    }
    for (const std::string& s : impostor.Senhas()) EXPECT_EQ(s, senha);
}

// The fields are checked once per connection, but a table that failed the check is checked again:
// mended while the station stays connected, it opens.
TEST_F(Remoto, ATableMendedMeanwhileOpensOnTheSameConnection) {
    ComoDono([](const QSqlDatabase& db) {
        QSqlQuery q(db);
        Exec(q, "ALTER TABLE sistema DROP COLUMN cep");
    });
    CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", senha));
    Tdm d;
    d.DataModuleCreate();
    ASSERT_TRUE(d.dbdados.Connected());
    try {
        d.tblsistema.Open();
        ADD_FAILURE() << "opened without the field";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'cep' not found");
    }
    ComoDono([](const QSqlDatabase& db) {
        QSqlQuery q(db);
        Exec(q, "ALTER TABLE sistema ADD COLUMN cep varchar(9)");
    });
    d.tblsistema.Open();
    EXPECT_TRUE(d.tblsistema.Active());
}

// A column of `produtos` renamed, dropped or retyped while the station stays connected (its fields
// checked on this connection already): the next sale fails with the opening check's message and
// prints nothing, instead of selling at no price, or at the price that a value of another type makes.
// Once the column is back, the next sale sells at the right price.
TEST_F(Remoto, AColumnGoneOrRetypedMeanwhileFailsTheSaleNamingTheField) {
    struct Caso {
        const char* nome;
        const char* tirar;
        const char* repor;
        const char* caixa;
    } casos[] = {
        {"renamed", "ALTER TABLE produtos RENAME COLUMN venda TO venda_antiga",
         "ALTER TABLE produtos RENAME COLUMN venda_antiga TO venda", "Field 'venda' not found"},
        {"dropped", "ALTER TABLE produtos DROP COLUMN venda",
         "ALTER TABLE produtos ADD COLUMN venda double precision; UPDATE produtos SET venda = 29.90 WHERE codigo = 1",
         "Field 'venda' not found"},
        // A type whose values the station has no reader for.
        {"retyped to numeric", "ALTER TABLE produtos ALTER COLUMN venda TYPE numeric(12,2)",
         "ALTER TABLE produtos ALTER COLUMN venda TYPE double precision",
         "Type mismatch for field 'venda', expecting: Float actual: numeric"},
        // One it reads, but not for a price.
        {"retyped to boolean", "ALTER TABLE produtos ALTER COLUMN venda TYPE boolean USING venda <> 0",
         "ALTER TABLE produtos ALTER COLUMN venda TYPE double precision USING NULL; "
         "UPDATE produtos SET venda = 29.90 WHERE codigo = 1",
         "Type mismatch for field 'venda', expecting: Float actual: Boolean"},
    };
    stationtest::BalancaSimulada balanca;
    CriarDiretorioTrabalho(trabalho.Path(), OpcoesEstacao(balanca));
    stationtest::EstacaoNaTela estacao(balanca);
    ASSERT_TRUE(estacao.Vigia().Vistas().empty());
    ASSERT_TRUE(estacao.Mostrar());
    const auto executar = [&](const char* sql) {
        ComoDono([&](const QSqlDatabase& db) {
            QSqlQuery q(db);
            Exec(q, sql);
        });
    };
    const std::filesystem::path cupom = trabalho / "cupom.txt";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_EQ(estacao.Pesar(0.535), kNaoEncontrada) << "sold";
        ASSERT_TRUE(estacao.Levantar());
        executar(c.tirar);
        std::filesystem::remove(cupom);
        {
            const stationtest::RegistroAvisos log;
            const std::string caixa = estacao.Pesar(0.7);
            EXPECT_EQ(caixa, c.caixa);
            stationtest::EsperarNoLog(log, caixa);
            EXPECT_FALSE(std::filesystem::exists(cupom)) << "a receipt was printed";
        }
        ASSERT_TRUE(estacao.Levantar());
        executar(c.repor);
        std::filesystem::remove(cupom);
        EXPECT_EQ(estacao.Pesar(0.535), kNaoEncontrada) << "sold";
        ASSERT_TRUE(estacao.Levantar());
        const std::string recibo = testsupport::ReadFile(cupom);
        EXPECT_NE(recibo.find("Valor KG: R$29,9 "), std::string::npos) << recibo;
        EXPECT_NE(recibo.find("Valor Total: R$16 "), std::string::npos) << recibo;
    }
}

// A search that meets a column gone since the table's opening fails naming the field; once the column
// is back, the table opens again at once, its columns looked at anew rather than as the search found
// them.
TEST_F(Remoto, AfterASearchMetAColumnGoneTheTableOpensOnceItIsBack) {
    CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", senha));
    Tdm d;
    d.DataModuleCreate();
    d.tblprod.Open();
    const auto executar = [&](const char* sql) {
        ComoDono([&](const QSqlDatabase& db) {
            QSqlQuery q(db);
            Exec(q, sql);
        });
    };
    executar("ALTER TABLE produtos RENAME COLUMN venda TO venda_antiga");
    const auto erro = testsupport::Raised<EDatabaseError>([&] { d.tblprod.Locate("codigo", "1"); });
    ASSERT_TRUE(erro);
    EXPECT_STREQ(erro->what(), "Field 'venda' not found");
    executar("ALTER TABLE produtos RENAME COLUMN venda_antiga TO venda");
    d.tblprod.Close();
    ASSERT_NO_THROW(d.tblprod.Open());
    ASSERT_TRUE(d.tblprod.Locate("codigo", "1"));
    EXPECT_DOUBLE_EQ(d.tblprod.Campo("venda").Real(), 29.90);
}

// A column renamed while the table is open to a name that differs only in case, which the field still
// takes: the search that meets it fails, and the check that it makes binds the field to the column
// as it is named now, so that the next search on the open table reads it. The same when the name is
// put back.
TEST_F(Remoto, AfterASearchMetAColumnRenamedInCaseTheNextSearchReadsIt) {
    CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", senha));
    Tdm d;
    d.DataModuleCreate();
    d.tblprod.Open();
    for (const char* sql : {"ALTER TABLE produtos RENAME COLUMN venda TO \"Venda\"",
                            "ALTER TABLE produtos RENAME COLUMN \"Venda\" TO venda"}) {
        SCOPED_TRACE(sql);
        ComoDono([&](const QSqlDatabase& db) {
            QSqlQuery q(db);
            Exec(q, sql);
        });
        const auto erro = testsupport::Raised<EDatabaseError>([&] { d.tblprod.Locate("codigo", "1"); });
        ASSERT_TRUE(erro);
        EXPECT_NE(std::string(erro->what()).find("does not exist"), std::string::npos) << erro->what();
        ASSERT_TRUE(d.tblprod.Locate("codigo", "2"));
        EXPECT_DOUBLE_EQ(d.tblprod.Campo("venda").Real(), 39.90);
        ASSERT_TRUE(d.tblprod.Locate("codigo", "1"));
        EXPECT_DOUBLE_EQ(d.tblprod.Campo("venda").Real(), 29.90);
    }
}

// A server that sends many notices with each statement (a function that the table's read calls): the
// log gets kAvisosPorUnidade of them in each unit of work, and one line at the unit's end telling how
// many it left out.
TEST_F(Remoto, NoticesWithoutEndAreLoggedBoundedPerUnitOfWork) {
    ComoDono([](const QSqlDatabase& db) {
        QSqlQuery q(db);
        Exec(q, "ALTER TABLE produtos RENAME TO produtos_guardados");
        Exec(q, "CREATE SEQUENCE avisos_enviados");
        Exec(q, "CREATE FUNCTION produtos_com_avisos() RETURNS SETOF produtos_guardados LANGUAGE plpgsql AS $$ BEGIN "
                "FOR i IN 1..200 LOOP RAISE NOTICE 'aviso %', nextval('avisos_enviados'); END LOOP; "
                "RETURN QUERY SELECT * FROM produtos_guardados; END $$");
        Exec(q, "CREATE VIEW produtos AS SELECT * FROM produtos_com_avisos()");
    });
    const auto enviados = [&] {
        long long n = 0;
        ComoDono([&](const QSqlDatabase& db) {
            QSqlQuery q(db);
            Exec(q, "SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM avisos_enviados");
            if (q.next()) n = q.value(0).toLongLong();
        });
        return n;
    };
    CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", senha));
    Tdm d;
    d.DataModuleCreate();
    ASSERT_TRUE(d.dbdados.Connected());
    struct Caso {
        const char* nome;
        std::function<void()> trabalho;
    } casos[] = {
        {"a table's opening", [&] { d.tblprod.Open(); }},
        {"a search outside any unit", [&] { EXPECT_TRUE(d.tblprod.Locate("codigo", "2")); }},
        {"a unit of several statements, as a sale",
         [&] {
             const TPrazoBanco venda;
             d.tblprod.Close();
             d.tblprod.Open();
             EXPECT_TRUE(d.tblprod.Locate("codigo", "2"));
             EXPECT_TRUE(d.tblprod.Locate("codigo", "1"));
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const long long antes = enviados();
        std::vector<std::string> avisos;
        std::vector<std::string> resumos;
        {
            const stationtest::RegistroAvisos log;
            c.trabalho();
            std::istringstream linhas(log.Texto());
            for (std::string linha; std::getline(linhas, linha);) {
                if (linha.starts_with("Banco de dados: NOTICE: aviso ")) avisos.push_back(linha);
                if (linha.starts_with("Banco de dados: avisos do servidor omitidos")) resumos.push_back(linha);
            }
        }
        const long long n = enviados() - antes;
        ASSERT_GT(n, kAvisosPorUnidade);
        EXPECT_EQ(avisos.size(), static_cast<size_t>(kAvisosPorUnidade));
        EXPECT_EQ(resumos, std::vector<std::string>{"Banco de dados: avisos do servidor omitidos: " +
                                                    std::to_string(n - kAvisosPorUnidade)});
    }
}

// A server's notice and error raised with control characters (an escape sequence, a bell, a backspace,
// a delete, a line break, a C1 control) by the products' view: the log's line and the error box show
// them named, on one line, the text's letters as they are.
TEST_F(Remoto, TheServersTextsReachTheBoxAndTheLogWithTheirControlsNamed) {
    const std::string texto = "E'A\\x1b[31mRED\\x1b[0m B\\x07 C\\bD\\x7f E\\nF \\u009b São'";
    const std::string nomeado = "A[ESC][31mRED[ESC][0m B[7] C[BS]D[127] E F [155] São";
    const auto produtosQueLevantam = [&](const std::string& nivel) {
        ComoDono([&](const QSqlDatabase& db) {
            QSqlQuery q(db);
            Exec(q, "CREATE OR REPLACE FUNCTION produtos_com_texto() RETURNS SETOF produtos_guardados LANGUAGE plpgsql "
                    "AS $$ BEGIN RAISE " + nivel + " '%', " + texto + "; "
                    "RETURN QUERY SELECT * FROM produtos_guardados; END $$");
        });
    };
    ComoDono([](const QSqlDatabase& db) {
        QSqlQuery q(db);
        Exec(q, "ALTER TABLE produtos RENAME TO produtos_guardados");
    });
    produtosQueLevantam("NOTICE");
    ComoDono([](const QSqlDatabase& db) {
        QSqlQuery q(db);
        Exec(q, "CREATE VIEW produtos AS SELECT * FROM produtos_com_texto()");
    });
    stationtest::BalancaSimulada balanca;
    CriarDiretorioTrabalho(trabalho.Path(), OpcoesEstacao(balanca));
    stationtest::EstacaoNaTela estacao(balanca);
    ASSERT_TRUE(estacao.Vigia().Vistas().empty());
    ASSERT_TRUE(estacao.Mostrar());
    {
        const stationtest::RegistroAvisos log;
        ASSERT_EQ(estacao.Pesar(0.535), kNaoEncontrada) << "sold";
        std::istringstream linhas(log.Texto());
        std::vector<std::string> avisos;
        for (std::string linha; std::getline(linhas, linha);)
            if (linha.starts_with("Banco de dados: NOTICE:")) avisos.push_back(linha);
        EXPECT_FALSE(avisos.empty()) << log.Texto();  // one for each read of the view
        for (const std::string& aviso : avisos) EXPECT_EQ(aviso, "Banco de dados: NOTICE: " + nomeado);
    }
    ASSERT_TRUE(estacao.Levantar());

    produtosQueLevantam("EXCEPTION");
    const stationtest::RegistroAvisos log;
    const std::string caixa = estacao.Pesar(0.7);
    EXPECT_TRUE(caixa.starts_with("Table 'produtos': ERROR: " + nomeado + " ")) << caixa;
    stationtest::EsperarNoLog(log, caixa);
}

// A statement that the server cannot run (a table locked by another session, as a long backup does)
// is cancelled within the query's limit instead of holding the window; once the lock goes, the same
// table opens.
TEST_F(Remoto, AStatementThatCannotRunIsCancelledWithinTheLimit) {
    CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", senha));
    Tdm d;
    d.DataModuleCreate();
    ASSERT_TRUE(d.dbdados.Connected());

    TConexaoSql bloqueio(QStringLiteral("QPSQL"));
    Abrir(bloqueio, nome, nome, senha);
    QSqlQuery q(bloqueio.Banco());
    // Without a limit on the station's side the server still ends the wait, after 20 s.
    Exec(q, "SET idle_in_transaction_session_timeout = '20s'");
    Exec(q, "BEGIN");
    Exec(q, "LOCK TABLE produtos IN ACCESS EXCLUSIVE MODE");

    const auto inicio = std::chrono::steady_clock::now();
    try {
        d.tblprod.Open();
        ADD_FAILURE() << "read a locked table";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("statement timeout"), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, perif::espera::kTrabalhoBanco + 3s);

    Exec(q, "ROLLBACK");
    d.tblprod.Open();
    EXPECT_TRUE(d.tblprod.Active());
}

// The database is missing at start-up and made a few seconds later: the station, which reported
// both failures at start-up, sells at the next weighing.
TEST_F(Remoto, ADatabaseMadeAfterStartUpSellsAtTheNextWeighing) {
    stationtest::BalancaSimulada balanca;
    const std::string tarde = nome + "_tarde";
    CriarDiretorioTrabalho(trabalho.Path(), OpcoesEstacao(balanca, tarde));

    stationtest::VigiaModais vigia;
    TObjetosAplicacao objetos;
    objetos.Criar();
    ASSERT_NE(frmpesagem, nullptr);
    ASSERT_EQ(vigia.Vistas().size(), 2u);
    EXPECT_EQ(vigia.Vistas()[0].Texto, kAlerta);
    EXPECT_FALSE(vigia.Vistas()[1].Alerta) << "the shop table could not be opened";

    Tfrmpesagem& tela = *frmpesagem;
    tela.showMaximized();
    ASSERT_TRUE(stationtest::EsperarAte([&] { return tela.balanca.Ativo(); }, 5s)) << "activated when first shown";
    const int pedidos = balanca.Pedidos();
    ASSERT_TRUE(stationtest::EsperarAte([&] { return balanca.Pedidos() > pedidos; }, 5s)) << "the scale is asked";

    Super([&](QSqlQuery& q) { Exec(q, "CREATE DATABASE " + tarde + " OWNER " + nome); });
    ComoDono([](const QSqlDatabase& db) { CriarTabelasDados(db, dsPostgres, {}); }, tarde);
    balanca.Peso(0.535);
    ASSERT_TRUE(stationtest::EsperarAte([&] { return tela.Timerespera.Enabled(); }, 10s)) << "sold";
    const std::string cupom = testsupport::ReadFile(trabalho / "cupom.txt");
    EXPECT_NE(cupom.find("Valor Total: R$16 "), std::string::npos) << "0.535 kg at 29.90";
    EXPECT_NE(cupom.find("2000123016009"), std::string::npos);
    tela.close();
}

// The tests that stop, freeze or restart the server do it to a server of their own, with the whole
// station on it: the scale simulator under the weighing screen, its timers running.
class ServidorProprio : public Remoto {
protected:
    explicit ServidorProprio(stationtest::PostgresPrivado::Tls tls = stationtest::PostgresPrivado::Tls::Sem)
        : privado(tls) {}

    void SetUp() override {
        if (!privado.Pronto()) {
            if (testsupport::ServicesMayBeMissing()) GTEST_SKIP() << privado.Erro();
            FAIL() << "the test's own PostgreSQL did not start: " << privado.Erro();
        }
        Preparar({"127.0.0.1", privado.Porta(), privado.Usuario(), privado.Senha()});
    }
    void TearDown() override {}  // the server goes with everything on it

    // The whole station on this test's database, its screen shown.
    void IniciarEstacao() {
        CriarDiretorioTrabalho(trabalho.Path(), OpcoesEstacao(balanca));
        estacao.emplace(balanca);
        ASSERT_TRUE(estacao->Vigia().Vistas().empty());
        ASSERT_TRUE(estacao->Mostrar());
    }

    stationtest::PostgresPrivado privado;
    stationtest::BalancaSimulada balanca;
    std::optional<stationtest::EstacaoNaTela> estacao;
};

// The longest time the window's thread did not turn to its events while this lives.
class PausaDaJanela {
public:
    PausaDaJanela() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto agora = std::chrono::steady_clock::now();
            maior_ = std::max(maior_, agora - ultima_);
            ultima_ = agora;
        });
        timer_.start(10);
    }
    std::chrono::steady_clock::duration Maior() const {
        return std::max(maior_, std::chrono::steady_clock::now() - ultima_);
    }

private:
    QTimer timer_;
    std::chrono::steady_clock::time_point ultima_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration maior_{};
};

// A server that is alive but does not answer holds the window no longer than the statement's limit:
// the sale fails with the reason, shown once and logged alike, and the connection is given up. The
// next weighing's new connection fails within the connection's limit. Once the server goes on, the
// station sells again by itself.
TEST_F(ServidorProprio, AServerThatDoesNotAnswerFailsTheSaleWithinTheLimits) {
    using perif::espera::kConexaoBanco;
    using perif::espera::kTrabalhoBanco;
    const auto folga = 3s;  // for a loaded machine
    IniciarEstacao();
    ASSERT_EQ(estacao->Pesar(0.535), kNaoEncontrada) << "sold";
    ASSERT_TRUE(estacao->Levantar());
    {
        // Long enough for both failures; the server goes on by then even where nothing gives up.
        const stationtest::PostgresPrivado::Congelamento parado(privado, kTrabalhoBanco + kConexaoBanco + 20s);
        struct Caso {
            const char* etapa;
            std::string inicio;
            std::chrono::milliseconds limite;
        } casos[] = {
            {"the statement", "Table 'produtos': timeout expired", kTrabalhoBanco},
            {"a new connection", "Cannot connect to database '" + nome + "' on the server 127.0.0.1:" + privado.Porta() +
                                     ": timeout expired", kConexaoBanco},
        };
        for (const auto& c : casos) {
            SCOPED_TRACE(c.etapa);
            const stationtest::RegistroAvisos log;
            const PausaDaJanela pausa;
            const std::string caixa = estacao->Pesar(0.7);
            EXPECT_LT(pausa.Maior(), c.limite + folga);
            EXPECT_TRUE(caixa.starts_with(c.inicio)) << caixa;
            EXPECT_EQ(caixa.find(senha), std::string::npos) << caixa;
            stationtest::EsperarNoLog(log, caixa);
            ASSERT_TRUE(estacao->Levantar());
        }
    }
    EXPECT_EQ(estacao->Pesar(0.535), kNaoEncontrada) << "sold";
    EXPECT_NE(testsupport::ReadFile(trabalho / "cupom.txt").find("Valor Total: R$16 "), std::string::npos);
}

// A restart of the server between two weighings breaks the station's connection: the next table open
// finds it broken and connects again, and the sale goes through. While the server is down, a sale
// fails with the reason; the first weighing after the server is back sells.
TEST_F(ServidorProprio, AfterTheServerRestartsTheStationSellsAgainByItself) {
    IniciarEstacao();
    ASSERT_EQ(estacao->Pesar(0.535), kNaoEncontrada) << "sold";
    ASSERT_TRUE(estacao->Levantar());
    privado.Parar();
    ASSERT_TRUE(privado.Reiniciar());
    EXPECT_EQ(estacao->Pesar(0.535), kNaoEncontrada) << "sold after the restart";
    ASSERT_TRUE(estacao->Levantar());

    privado.Parar();
    const stationtest::RegistroAvisos log;
    const std::string caixa = estacao->Pesar(0.535);
    const std::string inicio = "Cannot connect to database '" + nome + "' on the server 127.0.0.1:" + privado.Porta() + ": ";
    EXPECT_TRUE(caixa.starts_with(inicio)) << caixa;
    EXPECT_GT(caixa.size(), inicio.size()) << "with the reason";
    stationtest::EsperarNoLog(log, caixa);
    ASSERT_TRUE(estacao->Levantar());
    ASSERT_TRUE(privado.Reiniciar());
    EXPECT_EQ(estacao->Pesar(0.535), kNaoEncontrada) << "sold once the server is back";
}

// The station reaches the test's own server through a proxy of the test's own, which can hold back
// each of the server's answers once the login is over, or answer in the server's place.
class PorProxy : public ServidorProprio {
protected:
    void SetUp() override {
        ServidorProprio::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        proxy.emplace(std::stoi(privado.Porta()));
        ::setenv("STATION_REMOTE_DB_PORT", std::to_string(proxy->Porta()).c_str(), 1);
    }

    std::optional<stationtest::ProxyPostgres> proxy;
};

// A server that answers each statement in 4.5 s, within what one statement once had: a sale's
// statements share one limit, so the sale fails within it with the reason, shown once and logged
// alike, on the connection that sold before (the tables' fields known) as on a new one. At full speed
// again the station sells.
TEST_F(PorProxy, ASaleWaitsOneLimitForAllItsStatements) {
    using perif::espera::kTrabalhoBanco;
    IniciarEstacao();
    ASSERT_EQ(estacao->Pesar(0.535), kNaoEncontrada) << "sold";
    ASSERT_TRUE(estacao->Levantar());
    proxy->Atrasar(4500ms);
    for (const char* conexao : {"the connection that sold", "a new connection"}) {
        SCOPED_TRACE(conexao);
        const stationtest::RegistroAvisos log;
        const PausaDaJanela pausa;
        const std::string caixa = estacao->Pesar(0.7);
        EXPECT_LT(pausa.Maior(), kTrabalhoBanco + 2s);
        EXPECT_TRUE(caixa.starts_with("Table 'produtos': timeout expired")) << caixa;
        stationtest::EsperarNoLog(log, caixa);
        ASSERT_TRUE(estacao->Levantar());
    }
    proxy->Atrasar(0ms);
    EXPECT_EQ(estacao->Pesar(0.535), kNaoEncontrada) << "sold";
}

// Connecting again is part of the sale's work: a server that logs in slowly (about 3 s) and then
// answers each statement in 1 s, each wait within its own limit, fails the sale within the one limit.
TEST_F(PorProxy, ASalesNewConnectionCountsInItsLimit) {
    using perif::espera::kTrabalhoBanco;
    IniciarEstacao();
    ASSERT_EQ(estacao->Pesar(0.535), kNaoEncontrada) << "sold";
    ASSERT_TRUE(estacao->Levantar());
    // A sale past the limit gives its connection up, so that the next one connects again.
    proxy->Atrasar(kTrabalhoBanco + 1s);
    ASSERT_TRUE(estacao->Pesar(0.7).starts_with("Table 'produtos': timeout expired"));
    ASSERT_TRUE(estacao->Levantar());
    proxy->AtrasarLogin(1000ms);
    proxy->Atrasar(1000ms);
    const PausaDaJanela pausa;
    const std::string caixa = estacao->Pesar(0.535);
    EXPECT_LT(pausa.Maior(), kTrabalhoBanco + 1500ms);
    EXPECT_NE(caixa.find("timeout expired"), std::string::npos) << caixa;
}

// A table's opening outside a sale, as at start-up, is one unit: its fields and its first row, each
// answered in 3 s, fail within the one limit.
TEST_F(PorProxy, ATablesOpeningWaitsOneLimitForBothItsStatements) {
    CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", senha));
    Tdm d;
    d.DataModuleCreate();
    ASSERT_TRUE(d.dbdados.Connected());
    proxy->Atrasar(3000ms);
    const auto inicio = std::chrono::steady_clock::now();
    try {
        d.tblsistema.Open();
        ADD_FAILURE() << "opened in " << std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count()
                      << " s";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Table 'sistema': timeout expired")) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, perif::espera::kTrabalhoBanco + 2s);
    proxy->Atrasar(0ms);
    d.tblsistema.Open();
    EXPECT_EQ(d.tblsistema.Campo("fantasia").Texto(), "MERCADO MODELO");
}

// A search on a table whose fields this connection has checked, after `venda` was retyped: a value of
// a type that the field does not take is never read as a price. The search fails with the opening
// check's message, and so does the next one on the still-open table, the type refused not taken for
// the column's; and when the column is of its type again by the time the answer is in (put back
// while the proxy held the answer), it fails all the same. With the type back, the price reads.
TEST_F(PorProxy, AValueOfATypeTheFieldDoesNotTakeIsNeverRead) {
    const std::string repor = "ALTER TABLE produtos ALTER COLUMN venda TYPE double precision USING 29.90";
    const char* const mudouNoCaminho = "Field 'venda' cannot be read: its type changed while it was read";
    struct Caso {
        const char* nome;
        const char* tipo;
        bool repostoNoCaminho;
        const char* erro;
    } casos[] = {
        {"numeric", "numeric(12,2)", false, "Type mismatch for field 'venda', expecting: Float actual: numeric"},
        {"boolean", "boolean USING venda <> 0", false,
         "Type mismatch for field 'venda', expecting: Float actual: Boolean"},
        {"numeric, put back on the way", "numeric(12,2)", true, mudouNoCaminho},
        {"boolean, put back on the way", "boolean USING venda <> 0", true, mudouNoCaminho},
    };
    const auto executar = [&](const std::string& sql) {
        ComoDono([&](const QSqlDatabase& db) {
            QSqlQuery q(db);
            Exec(q, sql);
        });
    };
    CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", senha));
    Tdm d;
    d.DataModuleCreate();
    d.tblprod.Open();
    const auto buscar = [&] {
        std::string erro = "read";
        try {
            d.tblprod.Locate("codigo", "1");
        } catch (const std::exception& e) {
            erro = e.what();
        }
        return erro;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(d.tblprod.Locate("codigo", "1"));
        executar(std::string("ALTER TABLE produtos ALTER COLUMN venda TYPE ") + c.tipo);
        std::thread reposicao;
        if (c.repostoNoCaminho) {
            proxy->Atrasar(3s);
            reposicao = std::thread([&, antes = proxy->PedacosDoServidor()] {
                // Once the server has answered the search, while its answer is held.
                const auto fim = std::chrono::steady_clock::now() + 10s;
                while (proxy->PedacosDoServidor() == antes && std::chrono::steady_clock::now() < fim)
                    std::this_thread::sleep_for(10ms);
                executar(repor);
            });
        }
        const std::string erro = buscar();
        EXPECT_EQ(erro, c.erro) << "venda read as " << testing::PrintToString(d.tblprod.Campo("venda").Texto());
        if (reposicao.joinable()) {
            reposicao.join();
        } else {
            EXPECT_EQ(buscar(), c.erro) << "the second search read venda as "
                                        << testing::PrintToString(d.tblprod.Campo("venda").Texto());
            executar(repor);
        }
        proxy->Atrasar(0ms);
        ASSERT_TRUE(d.tblprod.Locate("codigo", "1"));
        EXPECT_EQ(d.tblprod.Campo("venda").Real(), 29.9);
    }
}

// This process's socket whose peer is on loopback at `porta`, or -1.
int SocketAte(int porta) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const int fd = std::atoi(e.path().filename().c_str());
        sockaddr_in a{};
        socklen_t n = sizeof a;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0 && a.sin_family == AF_INET &&
            ntohs(a.sin_port) == porta)
            return fd;
    }
    return -1;
}

// A server that trickles its answer, a few bytes every 100 ms, so that some byte comes within any
// wait's limit: the statement fails within the unit's limit all the same, also when the station's
// socket to the server is left blocking (as libpq might leave it). Past the test's bound the proxy
// sends whole again, so that a station which goes on waiting opens the table instead of holding the
// test.
TEST_F(PorProxy, AnAnswerTrickledFailsWithinTheLimit) {
    using perif::espera::kTrabalhoBanco;
    const auto folga = 2s;
    CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", senha));
    Tdm d;
    d.DataModuleCreate();
    for (const bool bloqueante : {false, true}) {
        SCOPED_TRACE(bloqueante ? "a blocking socket" : "the socket as libpq leaves it");
        d.tblsistema.Close();
        d.dbdados.Open();  // on a new connection after the last case
        ASSERT_TRUE(d.dbdados.Connected());
        const int socket = SocketAte(proxy->Porta());
        ASSERT_GE(socket, 0);
        proxy->Gotejar(4, 100ms);
        const auto inicio = std::chrono::steady_clock::now();
        std::atomic<bool> acabou{false};
        std::thread guarda([&] {
            // Once the statement waits for its answer.
            std::this_thread::sleep_for(1s);
            if (bloqueante && !acabou) ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) & ~O_NONBLOCK);
            while (!acabou && std::chrono::steady_clock::now() < inicio + kTrabalhoBanco + folga + 1s)
                std::this_thread::sleep_for(10ms);
            proxy->Gotejar(0);
        });
        try {
            d.tblsistema.Open();
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("timeout expired"), std::string::npos) << e.what();
        }
        const auto tempo = std::chrono::steady_clock::now() - inicio;
        acabou = true;
        guarda.join();
        EXPECT_LT(tempo, kTrabalhoBanco + folga) << std::chrono::duration<double>(tempo).count() << " s";
        // A connection that is still there must not hold the next check of it.
        if (SocketAte(proxy->Porta()) == socket) ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    }
    d.tblsistema.Close();
    d.tblsistema.Open();
    EXPECT_EQ(d.tblsistema.Campo("fantasia").Texto(), "MERCADO MODELO");
}

// The process's resident memory in KiB: now ("VmRSS:"), or at its peak since ZerarPico ("VmHWM:").
long long MemoriaKb(const std::string& campo) {
    std::ifstream status("/proc/self/status");
    for (std::string linha; std::getline(status, linha);)
        if (linha.starts_with(campo)) return std::stoll(linha.substr(campo.size()));
    return -1;
}

bool ZerarPico() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return MemoriaKb("VmHWM:") <= MemoriaKb("VmRSS:") + 1024;
}

// How far above what it held before the process's memory went while `f` ran, in KiB.
template <typename F>
long long PicoDeMemoria(F f) {
    const bool zerado = ZerarPico();
    const long long antes = MemoriaKb("VmRSS:");
    f();
    return zerado ? MemoriaKb("VmHWM:") - antes : 0;
}

// A server that answers with more than any statement of the station's reads: an error text of 50 MiB
// or rows without end, at start-up and at a sale. The window shows; the sale fails, as soon as the
// answer passes the size a station's answer may have, with a short text in the box and the log; the
// memory stays near a normal sale's. An error text or a notice that fits is shown or logged cut, and
// marked so.
TEST_F(PorProxy, AnAnswerTooLargeFailsWithAShortText) {
    constexpr size_t kMiB = 1024 * 1024;
    const std::string excesso = "the server's answer is larger than 4 MiB";
    const std::string marca = "\u2026 (cut)";
    proxy->Responder(stationtest::RespostaProxy::ErroLongo, 50 * kMiB);
    CriarDiretorioTrabalho(trabalho.Path(), OpcoesEstacao(balanca));
    estacao.emplace(balanca);
    ASSERT_EQ(estacao->Vigia().Vistas().size(), 1u);
    EXPECT_EQ(estacao->Vigia().Vistas()[0].Texto, "Table 'sistema' cannot be opened: " + excesso);
    ASSERT_TRUE(estacao->Mostrar()) << "the window shows";

    proxy->Responder(stationtest::RespostaProxy::DoServidor);
    std::string caixa;
    const long long normal = PicoDeMemoria([&] { caixa = estacao->Pesar(0.535); });
    ASSERT_EQ(caixa, kNaoEncontrada) << "sold";
    ASSERT_TRUE(estacao->Levantar());

    struct Caso {
        const char* nome;
        stationtest::RespostaProxy resposta;
        size_t tamanho;
        std::string motivo;
        bool cortado;
    } casos[] = {
        {"an error text of 50 MiB", stationtest::RespostaProxy::ErroLongo, 50 * kMiB, excesso, false},
        {"rows without end", stationtest::RespostaProxy::LinhasSemFim, 0, excesso, false},
        {"an error text of 1 MiB", stationtest::RespostaProxy::ErroLongo, kMiB, "ERROR: texto do servidor texto", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        proxy->Responder(c.resposta, c.tamanho);
        const stationtest::RegistroAvisos log;
        const long long pico = PicoDeMemoria([&] { caixa = estacao->Pesar(0.7); });
        EXPECT_TRUE(caixa.starts_with("Table 'produtos'")) << caixa.substr(0, 1000);
        EXPECT_NE(caixa.find(c.motivo), std::string::npos) << caixa.substr(0, 1000);
        EXPECT_LT(caixa.size(), kMaximoTextoServidor + 100) << caixa.substr(0, 1000);
        EXPECT_EQ(caixa.ends_with(marca), c.cortado) << caixa.substr(0, 1000);
        stationtest::EsperarNoLog(log, caixa);
        EXPECT_LT(pico, normal + 40 * 1024) << "KiB over the memory before the sale";
        ASSERT_TRUE(estacao->Levantar());
    }
    // A notice that comes with the server's answer is logged cut, and the sale goes on.
    proxy->Responder(stationtest::RespostaProxy::AvisoLongo, kMiB);
    const stationtest::RegistroAvisos log;
    EXPECT_EQ(estacao->Pesar(0.535), kNaoEncontrada) << "sold";
    std::istringstream linhas(log.Texto());
    int avisos = 0;
    for (std::string linha; std::getline(linhas, linha);) {
        if (!linha.starts_with("Banco de dados: NOTICE: texto do servidor")) continue;
        ++avisos;
        EXPECT_LT(linha.size(), kMaximoTextoServidor + 100);
        EXPECT_TRUE(linha.ends_with(marca)) << linha;
    }
    EXPECT_GT(avisos, 0) << log.Texto().substr(0, 2000);
}

// The test's own server with TLS on, as a server usually runs: its certificate names 127.0.0.1 and
// localhost and is signed by an authority made for the test. libpq does TLS over the socket pair,
// and the station moves the raw bytes between the pair and the server.
class ServidorComTls : public ServidorProprio {
protected:
    ServidorComTls() : ServidorProprio(stationtest::PostgresPrivado::Tls::Com) {}

    // The sessions of this test's role with TLS and without, as the server sees them: the station's,
    // and any of the fixture's own that has not ended yet (with TLS too, under libpq's default).
    std::pair<int, int> SessoesComESemTls() {
        std::pair<int, int> sessoes{-1, -1};
        Super([&](QSqlQuery& q) {
            Exec(q, "SELECT count(*) FILTER (WHERE s.ssl), count(*) FILTER (WHERE NOT s.ssl) "
                    "FROM pg_stat_activity a JOIN pg_stat_ssl s USING (pid) WHERE a.usename = '" + nome + "'");
            ASSERT_TRUE(q.next());
            sessoes = {q.value(0).toInt(), q.value(1).toInt()};
        });
        return sessoes;
    }

    // 0.535 kg at 29.90 sold, its receipt written anew, on a connection that uses TLS.
    void VenderPorTls() {
        std::filesystem::remove(trabalho / "cupom.txt");
        ASSERT_EQ(estacao->Pesar(0.535), kNaoEncontrada) << "sold";
        const std::string cupom = testsupport::ReadFile(trabalho / "cupom.txt");
        EXPECT_NE(cupom.find("Valor Total: R$16 "), std::string::npos) << cupom;
        EXPECT_NE(cupom.find("2000123016009"), std::string::npos) << cupom;
        const auto [com, sem] = SessoesComESemTls();
        EXPECT_GE(com, 1) << "the station's session";
        EXPECT_EQ(sem, 0) << "sessions without TLS";
        ASSERT_TRUE(estacao->Levantar());
    }
};

// The whole station sells over TLS under the default mode, and under verify-full with the test's
// authority, by the address and by the name that the certificate gives; after a restart of the
// server it connects again, over TLS again, and sells.
TEST_F(ServidorComTls, SalesGoOverTlsBeforeAndAfterTheServerRestarts) {
    struct Caso {
        const char* nome;
        std::optional<std::string> modo;
        std::optional<std::string> autoridade;
        const char* servidor;
    } casos[] = {
        {"the default mode", std::nullopt, std::nullopt, "127.0.0.1"},
        {"verify-full by address", "verify-full", privado.Autoridade(), "127.0.0.1"},
        {"verify-full by name", "verify-full", privado.Autoridade(), "localhost"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const stationtest::VariavelDeAmbiente modo("PGSSLMODE", c.modo);
        const stationtest::VariavelDeAmbiente autoridade("PGSSLROOTCERT", c.autoridade);
        TOpcoesDemo opcoes = OpcoesEstacao(balanca);
        opcoes.HostServer = c.servidor;
        CriarDiretorioTrabalho(trabalho.Path(), opcoes);
        estacao.emplace(balanca);
        ASSERT_TRUE(estacao->Vigia().Vistas().empty()) << estacao->Vigia().Vistas()[0].Texto;
        ASSERT_TRUE(estacao->Mostrar());
        ASSERT_NO_FATAL_FAILURE(VenderPorTls());
        privado.Parar();
        ASSERT_TRUE(privado.Reiniciar());
        SCOPED_TRACE("after the restart");
        ASSERT_NO_FATAL_FAILURE(VenderPorTls());
        estacao.reset();
    }
}

// Under verify-full, a server whose certificate another authority signed is refused before the
// login: the start-up's alert keeps its fixed text, and the log says why, without the password.
TEST_F(ServidorComTls, UnderVerifyFullAnotherAuthorityIsRefusedWithTheReason) {
    const stationtest::VariavelDeAmbiente modo("PGSSLMODE", "verify-full");
    const stationtest::VariavelDeAmbiente autoridade("PGSSLROOTCERT", privado.OutraAutoridade());
    CriarDiretorioTrabalho(trabalho.Path(), Opcoes("127.0.0.1", senha));
    const stationtest::RegistroAvisos log;
    stationtest::VigiaModais vigia;
    Tdm d;
    d.DataModuleCreate();
    EXPECT_FALSE(d.dbdados.Connected());
    ASSERT_EQ(vigia.Vistas().size(), 1u);
    EXPECT_EQ(vigia.Vistas()[0].Texto, kAlerta);
    const std::string linhas = log.Texto();
    EXPECT_TRUE(linhas.starts_with("Conexão com o Banco de dados não configurada: Cannot connect to database '" +
                                   nome + "' on the server 127.0.0.1:" + privado.Porta() + ": "))
        << linhas;
    EXPECT_NE(linhas.find("certificate verify failed"), std::string::npos) << linhas;
    EXPECT_EQ(linhas.find(senha), std::string::npos) << linhas;
}

}  // namespace
