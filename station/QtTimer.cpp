#include "station/QtTimer.h"

#include "station/RelatoErro.h"

namespace station {

QtTimer::QtTimer() {
    timer_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire early
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // A copy: the tick may replace the handler or free this timer.
        if (auto tick = OnTimer) ProtegerHandler(tick);
    });
}

// Setting the value a timer already has changes nothing; a new value starts the count again.
void QtTimer::SetInterval(int ms) {
    if (ms == intervalo_) return;
    intervalo_ = ms;
    Atualizar();
}

void QtTimer::SetEnabled(bool on) {
    if (on == ativo_) return;
    ativo_ = on;
    Atualizar();
}

void QtTimer::Atualizar() {
    if (ativo_ && intervalo_ > 0) {
        timer_.start(intervalo_);
    } else {
        timer_.stop();
    }
}

void InstalarTimerQt() {
    perif::InstalarTimerFactory([] { return std::make_unique<QtTimer>(); });
}

}  // namespace station
