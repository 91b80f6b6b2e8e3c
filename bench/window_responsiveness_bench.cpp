// How free the window's thread stays over a run of weighings: the longest time it is busy in one go
// and the share of the time it is busy, with a scale that answers and with one that stays silent.
// The station runs as at the counter: its application objects on demonstration tables, its own
// timers with a weighing every 500 ms, a Toledo scale on a pseudo-terminal. The event loop's own
// signals say when the thread wakes up and when it goes back to waiting; everything in between is
// busy time. Receipts go to a missing print queue; the message box that says so is closed at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "station/Aplicacao.h"
#include "station/CriarTabelas.h"
#include "station/FrmPesagem.h"
#include "station/tests/BalancaSimulada.h"

namespace {

using Relogio = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Busy stretches of the thread that runs the event loop, from its waking to its next wait.
class MedidorOcupacao {
public:
    MedidorOcupacao() : inicio_(Relogio::now()) {
        QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
        acordou_ = QObject::connect(d, &QAbstractEventDispatcher::awake, [this] {
            if (ocupado_) return;
            ocupado_ = true;
            desde_ = Relogio::now();
        });
        dormiu_ = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (!ocupado_) return;
            ocupado_ = false;
            const auto trecho = Relogio::now() - desde_;
            total_ += trecho;
            maior_ = std::max(maior_, trecho);
        });
    }
    ~MedidorOcupacao() {
        QObject::disconnect(acordou_);
        QObject::disconnect(dormiu_);
    }
    MedidorOcupacao(const MedidorOcupacao&) = delete;
    MedidorOcupacao& operator=(const MedidorOcupacao&) = delete;

    double MaiorMs() const { return std::chrono::duration<double, std::milli>(maior_).count(); }
    double Fracao() const {
        return std::chrono::duration<double>(total_).count() /
               std::chrono::duration<double>(Relogio::now() - inicio_).count();
    }

private:
    QMetaObject::Connection acordou_;
    QMetaObject::Connection dormiu_;
    Relogio::time_point inicio_;
    Relogio::time_point desde_{};
    bool ocupado_ = false;
    Relogio::duration total_{};
    Relogio::duration maior_{};
};

// What the scale shows from a moment of the run on.
struct Cena {
    std::chrono::milliseconds quando;
    scalesim::Leitura leitura;
};

struct Resultado {
    double maiorMs = 0;
    double fracao = 0;
    int recibos = 0;
};

// The station for `duracao` with the scale playing `cenas`.
Resultado Rodar(const std::vector<Cena>& cenas, std::chrono::milliseconds duracao) {
    stationtest::BalancaSimulada balanca;
    const auto pasta = std::filesystem::temp_directory_path() / ("window-responsiveness-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const auto anterior = std::filesystem::current_path();
    std::filesystem::current_path(pasta);
    station::TOpcoesDemo o;
    o.ModeloBalanca = 2;
    o.PortaBalanca = balanca.Porta();
    o.Intervalo = 500;
    o.ModeloImpressora = "4";
    o.Fila = "";
    station::CriarDiretorioTrabalho(pasta, o);

    Resultado r;
    {
        // Each receipt ends with the box of the missing print queue: closed as soon as it shows.
        QTimer caixas;
        QObject::connect(&caixas, &QTimer::timeout, [&] {
            if (QWidget* caixa = QApplication::activeModalWidget()) {
                ++r.recibos;
                caixa->close();
            }
        });
        caixas.start(20);
        station::TObjetosAplicacao objetos;
        objetos.Criar();
        for (const Cena& c : cenas) QTimer::singleShot(c.quando, [&balanca, c] { balanca.Sequencia({c.leitura}); });
        QEventLoop laco;
        QTimer::singleShot(duracao, &laco, &QEventLoop::quit);
        station::frmpesagem->showMaximized();
        MedidorOcupacao medidor;
        laco.exec();
        r.maiorMs = medidor.MaiorMs();
        r.fracao = medidor.Fracao();
        station::frmpesagem->close();
        QApplication::processEvents();
    }
    std::filesystem::current_path(anterior);
    std::filesystem::remove_all(pasta);
    return r;
}

void Relatar(benchmark::State& state, const Resultado& r) {
    state.counters["longest_busy_ms"] = r.maiorMs;
    state.counters["busy_percent"] = 100 * r.fracao;
    state.counters["receipts"] = r.recibos;
}

// Goods put on and lifted twice: two receipts, and the waits after them.
void BM_ResponsiveScale(benchmark::State& state) {
    const std::vector<Cena> cenas = {
        {0ms, stationtest::Kg(0)},     {500ms, stationtest::Kg(0.535)}, {3500ms, stationtest::Kg(0)},
        {5000ms, stationtest::Kg(0.6)}, {8000ms, stationtest::Kg(0)},
    };
    for (auto _ : state) Relatar(state, Rodar(cenas, 10s));
}
BENCHMARK(BM_ResponsiveScale)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A scale that never answers: every reading waits for its whole time-out.
void BM_SilentScale(benchmark::State& state) {
    for (auto _ : state) Relatar(state, Rodar({{0ms, stationtest::Silencio()}}, 6s));
}
BENCHMARK(BM_SilentScale)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The plain event dispatcher signals its waking for every pass of the loop, posted events
    // included; the GLib one does not, which would hide work done in posted events.
    qputenv("QT_NO_GLIB", "1");
    station::Aplicativo app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
