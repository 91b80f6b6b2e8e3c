// One weighing cycle's own work once the weight is stable: the sale (catalogue re-read, pricing,
// barcode, receipt lines, extra text from the data folder), the receipt's composition with the shop's
// header, and its rendering into cupom.txt as ESC/POS bytes. The hand-off of that file to CUPS is
// measured apart, on a private scheduler (STATION_TEST_CUPS, CUPS_SERVER), and skipped without one.
// The extra-text request to the suite's server is not part of it: the data are local.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "station/Aplicacao.h"
#include "station/CriarTabelas.h"
#include "station/Dm.h"
#include "station/DmPerif.h"
#include "station/ImpressaoRaw.h"
#include "station/Venda.h"

namespace {

// A station's data modules on demonstration tables in a folder of its own, which is the working
// directory while it lives.
class Estacao {
public:
    explicit Estacao(const std::string& fila) {
        pasta_ = std::filesystem::temp_directory_path() / ("weighing-cycle-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(pasta_);
        anterior_ = std::filesystem::current_path();
        std::filesystem::current_path(pasta_);
        station::TOpcoesDemo o;
        o.ModeloImpressora = "4";  // ESC/POS in tag mode
        o.Fila = fila;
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

void BM_VendaAteCupom(benchmark::State& state) {
    Estacao estacao("");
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
BENCHMARK(BM_VendaAteCupom)->Unit(benchmark::kMicrosecond);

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
