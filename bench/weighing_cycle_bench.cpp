// One weighing cycle's own work once the weight is stable: the sale (catalogue re-read, pricing,
// barcode, receipt lines, extra text from the data folder), the receipt's composition with the shop's
// header, and its rendering into cupom.txt as ESC/POS bytes; on local data and, on the tests' private
// PostgreSQL (STATION_TEST_PGHOST ..., tools/services.sh), on remote data. A read of one product,
// the search that a sale makes up to three times, is measured apart on both. The hand-off of the
// receipt file to CUPS is measured apart too, on a private scheduler (STATION_TEST_CUPS,
// CUPS_SERVER). What needs a service it has not got is skipped.
// A local sale reads its extra text from the data folder, a remote one asks the suite's server for it:
// here a loopback socket of this program that answers at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/ServidorFixo.h"
#include "station/Aplicacao.h"
#include "station/ConexaoSql.h"
#include "station/CriarTabelas.h"
#include "station/Dm.h"
#include "station/DmPerif.h"
#include "station/ImpressaoRaw.h"
#include "station/Venda.h"

namespace {

std::string Ambiente(const char* nome) {
    const char* v = std::getenv(nome);
    return v ? v : "";
}

// A database of this program's own on the tests' private PostgreSQL, holding the demonstration's shop
// and products, dropped when this goes.
class BancoRemoto {
public:
    BancoRemoto()
        : host_(Ambiente("STATION_TEST_PGHOST")),
          porta_(Ambiente("STATION_TEST_PGPORT")),
          usuario_(Ambiente("STATION_TEST_PGUSER")),
          senha_(Ambiente("STATION_TEST_PGPASSWORD")),
          nome_("weighing_cycle_bench_" + std::to_string(::getpid())) {
        if (host_.empty()) {
            erro_ = "skipped: STATION_TEST_PGHOST not set";
            return;
        }
        if (!Executar("postgres", {"CREATE DATABASE " + nome_})) return;
        criado_ = true;
        station::TConexaoSql c(QStringLiteral("QPSQL"));
        if (!Abrir(c, nome_)) return;
        station::CriarTabelasDados(c.Banco(), station::dsPostgres, {});
        // The station reaches the server at this port instead of its usual one.
        ::setenv("STATION_REMOTE_DB_PORT", porta_.c_str(), 1);
    }
    ~BancoRemoto() {
        if (criado_) Executar("postgres", {"DROP DATABASE IF EXISTS " + nome_ + " WITH (FORCE)"});
    }
    BancoRemoto(const BancoRemoto&) = delete;
    BancoRemoto& operator=(const BancoRemoto&) = delete;

    // Why the database cannot be used; empty when it can.
    const std::string& Erro() const { return erro_; }

    // The working directory's settings that point the station at this database.
    void Apontar(station::TOpcoesDemo& o) const {
        o.Remoto = true;
        o.HostServer = host_;
        o.Banco = nome_;
        o.Usuario = usuario_;
        o.Senha = senha_;
    }

private:
    bool Abrir(station::TConexaoSql& c, const std::string& banco) {
        QSqlDatabase db = c.Banco();
        db.setHostName(QString::fromStdString(host_));
        db.setPort(std::stoi(porta_));
        db.setDatabaseName(QString::fromStdString(banco));
        db.setUserName(QString::fromStdString(usuario_));
        db.setPassword(QString::fromStdString(senha_));
        if (db.open()) return true;
        erro_ = "cannot connect to the private PostgreSQL: " + db.lastError().text().toStdString();
        return false;
    }

    bool Executar(const std::string& banco, const std::vector<std::string>& comandos) {
        station::TConexaoSql c(QStringLiteral("QPSQL"));
        if (!Abrir(c, banco)) return false;
        QSqlQuery q(c.Banco());
        for (const std::string& sql : comandos) {
            if (q.exec(QString::fromStdString(sql))) continue;
            erro_ = sql + ": " + q.lastError().text().toStdString();
            return false;
        }
        return true;
    }

    std::string host_;
    std::string porta_;
    std::string usuario_;
    std::string senha_;
    std::string nome_;
    std::string erro_;
    bool criado_ = false;
};

// A station's data modules on demonstration tables in a folder of its own, which is the working
// directory while it lives. With `remoto` the shop and the products are that database's.
class Estacao {
public:
    explicit Estacao(const std::string& fila, const BancoRemoto* remoto = nullptr) {
        pasta_ = std::filesystem::temp_directory_path() / ("weighing-cycle-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(pasta_ / "dados");
        anterior_ = std::filesystem::current_path();
        std::filesystem::current_path(pasta_);
        station::TOpcoesDemo o;
        o.Dados = pasta_ / "dados";
        o.ModeloImpressora = "4";  // ESC/POS in tag mode
        o.Fila = fila;
        if (remoto) remoto->Apontar(o);
        station::CriarDiretorioTrabalho(pasta_, o);
        std::ofstream(pasta_ / "dados" / std::string(station::kArquivoTextoAdicional)) << "Obrigado pela preferência!\n";
        dm_ = std::make_unique<station::Tdm>();
        dmperif_ = std::make_unique<station::Tdmperif>();
        station::dm = dm_.get();
        station::dmperif = dmperif_.get();
        dm_->DataModuleCreate();
        dm_->tblsistema.Open();
    }
    ~Estacao() {
        station::dmperif = nullptr;
        station::dm = nullptr;
        dmperif_.reset();
        dm_.reset();
        std::filesystem::current_path(anterior_);
        std::filesystem::remove_all(pasta_);
    }
    Estacao(const Estacao&) = delete;
    Estacao& operator=(const Estacao&) = delete;

    std::string Cupom() const { return (pasta_ / "cupom.txt").string(); }

private:
    std::filesystem::path pasta_;
    std::filesystem::path anterior_;
    std::unique_ptr<station::Tdm> dm_;
    std::unique_ptr<station::Tdmperif> dmperif_;
};

void Vender(benchmark::State& state, const BancoRemoto* remoto) {
    Estacao estacao("", remoto);
    station::Tdmperif& p = *station::dmperif;
    int64_t bytes = 0;
    for (auto _ : state) {
        // What the weighing tick has built when the weight turns out stable: the title and a rule.
        auto [linhas, colunas] = station::IniciarComprovante();
        station::MontarVenda(linhas, colunas, 0.535);
        // ImprimirComprovante without the spooling that follows it.
        p.GravarCupom(p.MontarComprovante(linhas, true));
        bytes += static_cast<int64_t>(std::filesystem::file_size(estacao.Cupom()));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
    state.counters["bytes_per_receipt"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

void BM_VendaAteCupom(benchmark::State& state) {
    Vender(state, nullptr);
}
BENCHMARK(BM_VendaAteCupom)->Unit(benchmark::kMicrosecond);

void BM_VendaRemotaAteCupom(benchmark::State& state) {
    const BancoRemoto remoto;
    if (!remoto.Erro().empty()) return state.SkipWithError(remoto.Erro().c_str());
    const bench::ServidorFixo servidor(
        bench::RespostaXml("<mkm><resp><status>OK</status><texto>Obrigado pela preferencia!</texto></resp></mkm>"));
    ::setenv("STATION_SERVER_PORT", std::to_string(servidor.Porta()).c_str(), 1);
    Vender(state, &remoto);
}
BENCHMARK(BM_VendaRemotaAteCupom)->Unit(benchmark::kMicrosecond);

// The product sold by weight made the current row of the open `produtos`, over and over: one statement
// and one row read each time.
void LerProduto(benchmark::State& state, const BancoRemoto* remoto) {
    Estacao estacao("", remoto);
    station::TTabela& produtos = station::dm->tblprod;
    produtos.Open();
    for (auto _ : state) {
        if (!produtos.Locate("codigo", "1")) return state.SkipWithError("product 1 not found");
        benchmark::DoNotOptimize(produtos.Campo("venda").Real());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LeituraProduto(benchmark::State& state) {
    LerProduto(state, nullptr);
}
BENCHMARK(BM_LeituraProduto)->Unit(benchmark::kMicrosecond);

void BM_LeituraProdutoRemota(benchmark::State& state) {
    const BancoRemoto remoto;
    if (!remoto.Erro().empty()) return state.SkipWithError(remoto.Erro().c_str());
    LerProduto(state, &remoto);
}
BENCHMARK(BM_LeituraProdutoRemota)->Unit(benchmark::kMicrosecond);

int Rodar(const std::string& comando) {
    return std::system((comando + " >/dev/null 2>&1").c_str());
}

// The receipt file handed to a CUPS queue as one raw job. The queue is stopped, so the jobs wait in
// the scheduler and are cancelled between iterations; no printer is involved.
void BM_EntregaAoCups(benchmark::State& state) {
    const char* cups = std::getenv("STATION_TEST_CUPS");
    if (!cups || !*cups) {
        state.SkipWithError("skipped: STATION_TEST_CUPS not set");
        return;
    }
    const std::string fila = "wsbench_" + std::to_string(::getpid());
    if (Rodar("lpadmin -p " + fila + " -E -v socket://127.0.0.1:9") != 0 || Rodar("cupsdisable " + fila) != 0) {
        state.SkipWithError("cannot create a print queue");
        return;
    }
    {
        Estacao estacao(fila);
        // A refused job would show the station's message box: close it and say so, rather than wait.
        bool recusado = false;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (QWidget* caixa = QApplication::activeModalWidget()) {
                recusado = true;
                caixa->close();
            }
        });
        vigia.start(50);
        std::vector<std::string> linhas;
        station::ExecutarVenda(linhas, 48, 0.535);  // renders cupom.txt
        for (auto _ : state) {
            station::ImprimirArquivoRaw(estacao.Cupom(), "");
            state.PauseTiming();
            Rodar("cancel -a " + fila);
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations());
        if (recusado) state.SkipWithError("the scheduler refused a job");
    }
    Rodar("lpadmin -x " + fila);
}
BENCHMARK(BM_EntregaAoCups)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    station::Aplicativo app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
