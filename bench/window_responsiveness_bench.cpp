// How free the window's thread stays over a run of weighings: the longest time it is busy in one go
// and the share of the time it is busy, with a scale that answers and with one that stays silent.
// The station runs as at the counter: its application objects on demonstration tables, its own
// timers with a weighing every 500 ms, a Toledo scale on a pseudo-terminal. The thread is watched
// from outside its work, as a probe would: a precise timer on it ticks every millisecond, and a
// longer gap between two ticks is time the thread could not answer, whatever kept it (a timer's slot,
// a queued call, an event). Each run is followed by as long a run of a plain Qt window left idle,
// whose figures are the floor that the station's are read against. Receipts go to a missing print
// queue; the message box that says so is closed at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "station/Aplicacao.h"
#include "station/CriarTabelas.h"
#include "station/FrmPesagem.h"
#include "station/tests/BalancaSimulada.h"

namespace {

using Relogio = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Ocupacao {
    double maiorMs = 0;  // the longest stretch the thread could not answer
    double fracao = 0;   // the share of the time it could not
};

// Ticks of a precise timer on the thread that runs the event loop. A tick comes one interval after
// the last, or as soon as the thread is free again; the gap beyond the interval is busy time (to
// within one interval, the timer's grain). A tick late by less than an interval is the system's
// own delay in waking the thread, and counts for nothing.
class Sonda {
public:
    Sonda() : inicio_(Relogio::now()), ultimo_(inicio_) {
        tique_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tique_, &QTimer::timeout, [this] {
            const auto agora = Relogio::now();
            const auto atraso = agora - ultimo_ - kIntervalo;
            const auto ocupado = atraso > kIntervalo ? atraso : Relogio::duration::zero();
            total_ += ocupado;
            maior_ = std::max(maior_, ocupado);
            ultimo_ = agora;
        });
        tique_.start(kIntervalo);
    }

    Ocupacao Medida() const {
        using Ms = std::chrono::duration<double, std::milli>;
        return {Ms(maior_).count(), Ms(total_) / Ms(ultimo_ - inicio_)};
    }

private:
    static constexpr std::chrono::milliseconds kIntervalo{1};
    QTimer tique_;
    Relogio::time_point inicio_;
    Relogio::time_point ultimo_;
    Relogio::duration total_{};
    Relogio::duration maior_{};
};

// Runs the event loop for `duracao` under the probe.
Ocupacao Medir(std::chrono::milliseconds duracao) {
    Sonda sonda;
    QEventLoop laco;
    QTimer::singleShot(duracao, &laco, &QEventLoop::quit);
    laco.exec();
    return sonda.Medida();
}

// A plain window shown as the station's is, with nothing to do.
Ocupacao JanelaOciosa(std::chrono::milliseconds duracao) {
    QWidget janela;
    janela.showMaximized();
    return Medir(duracao);
}

// What the scale shows from a moment of the run on.
struct Cena {
    std::chrono::milliseconds quando;
    scalesim::Leitura leitura;
};

struct Resultado {
    Ocupacao estacao;
    Ocupacao ociosa;
    int recibos = 0;
};

// The station for `duracao` with the scale playing `cenas`, then an idle window as long.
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
        station::frmpesagem->showMaximized();
        r.estacao = Medir(duracao);
        station::frmpesagem->close();
        QApplication::processEvents();
    }
    std::filesystem::current_path(anterior);
    std::filesystem::remove_all(pasta);
    r.ociosa = JanelaOciosa(duracao);
    return r;
}

void Relatar(benchmark::State& state, const Resultado& r) {
    state.counters["longest_busy_ms"] = r.estacao.maiorMs;
    state.counters["busy_percent"] = 100 * r.estacao.fracao;
    state.counters["idle_window_longest_busy_ms"] = r.ociosa.maiorMs;
    state.counters["idle_window_busy_percent"] = 100 * r.ociosa.fracao;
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

// The probe's own check: a timer's slot busy for 30 ms that queues a call busy for 20 ms keeps the
// thread for 50 ms in one go, four times a second.
void BM_KnownBusyStretch(benchmark::State& state) {
    const auto ocupar = [](std::chrono::milliseconds d) {
        const auto fim = Relogio::now() + d;
        while (Relogio::now() < fim) {
        }
    };
    for (auto _ : state) {
        QWidget janela;
        janela.showMaximized();
        QTimer trabalho;
        QObject::connect(&trabalho, &QTimer::timeout, [&] {
            ocupar(30ms);
            QMetaObject::invokeMethod(&janela, [&] { ocupar(20ms); }, Qt::QueuedConnection);
        });
        trabalho.start(250);
        const Ocupacao o = Medir(2s);
        state.counters["longest_busy_ms"] = o.maiorMs;
        state.counters["busy_percent"] = 100 * o.fracao;
    }
}
BENCHMARK(BM_KnownBusyStretch)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
