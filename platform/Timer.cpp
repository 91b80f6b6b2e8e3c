/*
 * Keeps one process-wide timer factory, ManualTimer by default, which CriarTimer calls;
 * InstalarTimerFactory swaps it and returns the old one, and a ManualTimer's tick runs only while
 * it is enabled.
 */
#include "platform/Timer.h"

#include <utility>

namespace perif {

namespace {

std::unique_ptr<Timer> CriarManual() { return std::make_unique<ManualTimer>(); }

TimerFactory& Fabrica() {
    static TimerFactory f = CriarManual;
    return f;
}

}  // namespace

bool ManualTimer::Disparar() {
    if (!ativo_) return false;
    if (OnTimer) OnTimer();
    return true;
}

std::unique_ptr<Timer> CriarTimer() { return Fabrica()(); }

TimerFactory InstalarTimerFactory(TimerFactory f) {
    if (!f) f = CriarManual;
    return std::exchange(Fabrica(), std::move(f));
}

}  // namespace perif
