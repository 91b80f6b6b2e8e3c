// Start-up of the data module against SQLite working directories: the data folder rule, the temp
// folder, failures of table `path` (which leave the handler) and of the data database (which show the
// alert once), and the choice between the local and the remote data session.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "station/Aplicacao.h"
#include "station/CriarTabelas.h"
#include "station/Dm.h"
#include "station/Tabelas.h"
#include "station/tests/Apoio.h"

using namespace station;

namespace {

// Compared exactly against the text of the one alert shown when the data database cannot connect.
const char* const kAlerta = "Conexão com o Banco de dados não configurada!";

// A last component after '/' equal to "dados" in any letter case stays unchanged; otherwise
// "/dados" is appended. A trailing '/' makes the last component empty, and a path with no '/' has
// no last component, so "dados" becomes "dados/dados".
TEST(DiretorioDados, LastComponentDadosStaysElseItIsAdded) {
    struct Caso {
        const char* dados;
        const char* diretorio;
    };
    const Caso casos[] = {
        {"/suite/dados", "/suite/dados"},
        {"/suite/DADOS", "/suite/DADOS"},
        {"/suite/Dados", "/suite/Dados"},
        {"/suite", "/suite/dados"},
        {"/suite/meusdados", "/suite/meusdados/dados"},
        {"/suite/dados/", "/suite/dados//dados"},  // empty last component
        {"dados", "dados/dados"},                 // no separator: no last component
        {"", "/dados"},
        {"C:\\SUITE\\dados", "C:\\SUITE\\dados/dados"},  // a backslash separates nothing here
    };
    for (const Caso& c : casos) EXPECT_EQ(DiretorioDados(c.dados), c.diretorio) << c.dados;
}

class Inicio : public ::testing::Test {
protected:
    void SetUp() override { stationtest::App(); }

    // The demonstration tables, with `path` as `o` says and the data folder under the working one.
    void CriarTrabalho(TOpcoesDemo o = {}) {
        // By default the data folder sits under the working folder, where DataModuleCreate's local
        // session finds it.
        if (o.Dados.empty()) o.Dados = trabalho / "dados";
        // Kept so RefazerPath can rebuild the same row of table path.
        opcoes = o;
        CriarDiretorioTrabalho(trabalho.Path(), o);
    }

    // Table `path` again, with one field left out or stored with another type.
    void RefazerPath(const std::string& campo, std::optional<TTipoCampo> tipo) {
        std::vector<TDefCampo> campos;
        for (const TDefCampo& c : CamposPath) {
            if (c.Nome != campo)
                campos.push_back(c);
            else if (tipo)
                campos.push_back({c.Nome, *tipo, 20});
        }
        TLinha linha = LinhaPathDemo(opcoes);
        std::erase_if(linha, [&](const auto& par) { return par.first == campo; });
        // Overwrites the path table file with the changed field list and the one row.
        CriarArquivoTabela(trabalho.Path(), "path", campos, {linha});
    }

    // Runs the creation handler; returns the text of a failure that leaves it ("" when none).
    std::string Criar(Tdm& d) {
        // Only failures thrown as std::exception are caught; the alert is not an exception and is
        // seen through VigiaModais.
        try {
            d.DataModuleCreate();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    // A temporary working folder per test, used as the base for every path built with '/'.
    stationtest::DiretorioTrabalho trabalho;
    TOpcoesDemo opcoes;
};

TEST_F(Inicio, LocalDataFolderOpens) {
    CriarTrabalho();
    Tdm d;
    stationtest::VigiaModais vigia;
    EXPECT_EQ(Criar(d), "");
    EXPECT_TRUE(vigia.Vistas().empty());
    EXPECT_TRUE(d.tblpath.Active());
    EXPECT_EQ(d.sessao.SessionType(), stLocal);
    EXPECT_TRUE(d.dbdados.Connected());
    EXPECT_EQ(d.dbdados.Directory(), trabalho / "dados");
    // With a local session the remote database name keeps its value "nfce".
    EXPECT_EQ(d.dbdados.RemoteDatabase(), "nfce") << "a local session leaves the remote name alone";
    EXPECT_FALSE(d.tblsistema.Active()) << "the data tables open later";
    EXPECT_FALSE(d.tbliescpos.Active());

    d.tblsistema.Open();
    EXPECT_EQ(d.tblsistema.Campo("fantasia").Texto(), "MERCADO MODELO");
    d.tblprod.Open();
    // The product code is read from table path, so the test follows whatever code the demo row
    // names.
    ASSERT_TRUE(d.tblprod.Locate("codigo", d.tblpath.Campo("Balanca_auto_codProd").Texto()));
    EXPECT_DOUBLE_EQ(d.tblprod.Campo("venda").Real(), 29.90);
    d.tbliescpos.Open();
    EXPECT_EQ(d.tbliescpos.Campo("barras").Texto(), "#29#107#2");
}

// The options name the folder "suite", so DiretorioDados appends "/dados". The tables are then
// moved into suite/dados so the connection can find them.
TEST_F(Inicio, DataFolderNameGetsDadosAdded) {
    TOpcoesDemo o;
    o.Dados = trabalho / "suite";  // the tables lie in suite/dados
    CriarTrabalho(o);
    // A folder cannot be moved into its own child, so it passes through a temporary name first.
    std::filesystem::rename(trabalho / "suite", trabalho / "dados-tmp");
    std::filesystem::create_directory(trabalho / "suite");
    std::filesystem::rename(trabalho / "dados-tmp", trabalho / "suite" / "dados");
    Tdm d;
    stationtest::VigiaModais vigia;
    EXPECT_EQ(Criar(d), "");
    EXPECT_EQ(vigia.Alertas(), 0);
    EXPECT_EQ(d.dbdados.Directory(), trabalho / "suite" / "dados");
    d.tblsistema.Open();
}

// antes codes: 0 no temp entry, 1 a temp folder with a file, 2 a plain file named temp.
TEST_F(Inicio, TempFolderIsCreatedOrLeftAlone) {
    struct Caso {
        const char* nome;
        int antes;  // 0 absent, 1 a folder holding a file, 2 a plain file in its place
    };
    for (const Caso c : {Caso{"absent", 0}, Caso{"present", 1}, Caso{"blocked by a file", 2}}) {
        SCOPED_TRACE(c.nome);
        // A fresh working folder per case, separate from the fixture's trabalho.
        stationtest::DiretorioTrabalho dir;
        CriarDiretorioTrabalho(dir.Path(), {});
        if (c.antes == 1) {
            std::filesystem::create_directory(dir / "temp");
            testsupport::WriteFile(dir / "temp" / "guardado.txt", "x");
        }
        if (c.antes == 2) testsupport::WriteFile(dir / "temp", "not a folder");
        Tdm d;
        stationtest::VigiaModais vigia;
        EXPECT_EQ(Criar(d), "");
        EXPECT_EQ(vigia.Alertas(), 0);
        EXPECT_TRUE(d.dbdados.Connected()) << "a temp folder that cannot be made stops nothing";
        // A plain file named temp is left as a file, and an existing folder keeps its contents.
        EXPECT_EQ(std::filesystem::is_directory(dir / "temp"), c.antes != 2);
        EXPECT_EQ(std::filesystem::exists(dir / "temp" / "guardado.txt"), c.antes == 1);
    }
}

// Every path field is checked when the table opens: even pix_QRCode, which is never read, fails
// when missing. The exception leaves DataModuleCreate before the data session starts.
TEST_F(Inicio, FailureOfTablePathLeavesTheHandlerBeforeTheDataSession) {
    struct Caso {
        const char* campo;  // "" removes the whole table
        std::optional<TTipoCampo> tipo;
        const char* erro;
    };
    const Caso casos[] = {
        {"", std::nullopt, "Table 'path' does not exist"},
        {"NFCE_Balanca_Checkout_porta", std::nullopt, "Field 'NFCE_Balanca_Checkout_porta' not found"},
        {"pix_QRCode", std::nullopt, "Field 'pix_QRCode' not found"},  // the last one, never read
        {"local", tcString, "Type mismatch for field 'local', expecting: Boolean actual: String"},
        {"NFE_Margem_Direita", tcInteger, "Type mismatch for field 'NFE_Margem_Direita', expecting: Float actual: Integer"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.erro);
        CriarTrabalho();
        // An empty field name means the whole path.db file is deleted.
        if (*c.campo)
            RefazerPath(c.campo, c.tipo);
        else
            std::filesystem::remove(trabalho / "path.db");
        Tdm d;
        stationtest::VigiaModais vigia;
        EXPECT_EQ(Criar(d), c.erro);
        EXPECT_TRUE(vigia.Vistas().empty()) << "no alert: the failure goes to the standard report";
        EXPECT_FALSE(d.sessao.Active());
        EXPECT_FALSE(d.dbdados.Connected());
    }
}

// A missing data folder does not throw. One alert is shown, the session stays active, the database
// stays disconnected, and opening a data table later throws EDatabaseError.
TEST_F(Inicio, DataDatabaseFailureShowsTheAlertOnceAndGoesOn) {
    TOpcoesDemo o;
    o.Dados = trabalho / "missing";
    CriarDiretorioTrabalho(trabalho.Path(), o);
    Tdm d;
    stationtest::VigiaModais vigia;
    EXPECT_EQ(Criar(d), "");
    ASSERT_EQ(vigia.Vistas().size(), 1u);
    EXPECT_TRUE(vigia.Vistas()[0].Alerta);
    EXPECT_EQ(vigia.Vistas()[0].Texto, kAlerta);
    EXPECT_TRUE(d.tblpath.Active());
    EXPECT_TRUE(d.sessao.Active()) << "left as far as it got";
    EXPECT_FALSE(d.dbdados.Connected());
    EXPECT_THROW(d.tblsistema.Open(), EDatabaseError);
}

TEST_F(Inicio, LocalFieldChoosesTheDataSession) {
    struct Caso {
        std::optional<bool> local;  // null field when absent
        const char* hostserver;
        TSessionType tipo;
        const char* host;
        const char* endereco;
    };
    const Caso casos[] = {
        {false, "127.0.0.1", stLocal, "", "127.0.0.1"},
        {std::nullopt, "servidor", stLocal, "", "127.0.0.1"},
        {true, "127.0.0.1", stRemote, "", "127.0.0.1"},
        {true, "localhost", stRemote, "localhost", "127.0.0.1"},        // no dot: a host name
        {true, "servidor.loja", stRemote, "", "servidor.loja"},         // a dot makes it an address
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.hostserver);
        TOpcoesDemo o;
        o.HostServer = c.hostserver;
        o.Banco = "loja";
        o.Usuario = "caixa";
        o.Senha = "segredo";
        CriarTrabalho(o);
        TLinha linha = LinhaPathDemo(opcoes);
        // Only the local field of the demo row is replaced, null when the case has no value.
        for (auto& [nome, valor] : linha)
            if (nome == "local") valor = c.local ? QVariant(*c.local) : QVariant();
        CriarArquivoTabela(trabalho.Path(), "path", CamposPath, {linha});
        Tdm d;
        // No server takes this login on 12005: a remote session ends in the alert.
        stationtest::VigiaModais vigia;
        EXPECT_EQ(Criar(d), "");
        EXPECT_EQ(d.sessao.SessionType(), c.tipo);
        EXPECT_EQ(d.sessao.RemoteHost(), c.host);
        EXPECT_EQ(d.sessao.RemoteAddress(), c.endereco);
        if (c.tipo == stRemote) {
            EXPECT_EQ(vigia.Alertas(), 1);
            EXPECT_EQ(d.sessao.RemotePort(), 12005);
            EXPECT_EQ(d.sessao.RemoteUser(), "caixa");
            EXPECT_EQ(d.dbdados.RemoteDatabase(), "loja");
            // The remote branch takes the database name from path (loja) and leaves the folder
            // empty.
            EXPECT_TRUE(d.dbdados.Directory().empty()) << "a remote session never sets the folder";
            EXPECT_FALSE(d.dbdados.Connected());
        } else {
            EXPECT_EQ(vigia.Alertas(), 0);
            EXPECT_TRUE(d.dbdados.Connected());
            EXPECT_EQ(d.dbdados.RemoteDatabase(), "nfce");
        }
    }
}

// The whole start-up: every object is created whatever fails, failures of handlers go to the
// standard report, and the alert is a window of its own.
TEST_F(Inicio, StartUpGoesOnPastEveryFailure) {
    // vistas lists every window in order: an alert flag and its text.
    struct Caso {
        const char* nome;
        const char* campoFaltando;  // "" for none
        bool semDados;
        std::vector<std::pair<bool, std::string>> vistas;  // alert?, text
    };
    const Caso casos[] = {
        {"good", "", false, {}},
        {"path without a field", "dados", false,
         {{false, "Field 'dados' not found"}, {false, "Table 'sistema' does not exist"}}},
        {"no data folder", "", true, {{true, kAlerta}, {false, "The directory '" + (trabalho / "ausente").string() + "/dados' does not exist"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TOpcoesDemo o;
        if (c.semDados) o.Dados = trabalho / "ausente";
        CriarTrabalho(o);
        // Dropping field dados makes table path fail. Under the full start-up that failure and the
        // later failure to open sistema both show as non-alert windows.
        if (*c.campoFaltando) RefazerPath(c.campoFaltando, std::nullopt);
        stationtest::VigiaModais vigia;
        {
            // The inner scope ends the objects' lifetime, and the globals are null again
            // afterwards.
            TObjetosAplicacao objetos;
            objetos.Criar();
            EXPECT_NE(dm, nullptr);
            EXPECT_NE(dmperif, nullptr);
            EXPECT_NE(frmpesagem, nullptr);
            EXPECT_NE(frmalerta, nullptr);
            EXPECT_NE(frmalerta2, nullptr);
            EXPECT_NE(frmaviso, nullptr);
            // sistema is open only when start-up showed nothing.
            EXPECT_EQ(dm->tblsistema.Active(), c.vistas.empty());
            std::vector<std::pair<bool, std::string>> vistas;
            for (const auto& v : vigia.Vistas()) vistas.emplace_back(v.Alerta, v.Texto);
            EXPECT_EQ(vistas, c.vistas);
        }
        EXPECT_EQ(dm, nullptr);
        EXPECT_EQ(frmpesagem, nullptr);
    }
}

}  // namespace
