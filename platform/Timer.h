// The drivers' timers: an interval, an enabled flag and a tick callback. The drivers create their
// timers through the installed factory: the station installs one backed by QTimer, tests use
// ManualTimer and fire it by hand.
#pragma once

#include <functional>
#include <memory>

namespace perif {

class Timer {
public:
    virtual ~Timer() = default;

    virtual void SetInterval(int ms) = 0;
    virtual int Interval() const = 0;  // as set, negative values included
    virtual void SetEnabled(bool on) = 0;
    virtual bool Enabled() const = 0;

    // Run on every tick, on the thread that owns the timer.
    std::function<void()> OnTimer;
};

// Never fires on its own: `Disparar` runs the tick when the timer is enabled (as a real timer would).
class ManualTimer final : public Timer {
public:
    void SetInterval(int ms) override { intervalo_ = ms; }
    int Interval() const override { return intervalo_; }
    void SetEnabled(bool on) override { ativo_ = on; }
    bool Enabled() const override { return ativo_; }

    // Returns false (and runs nothing) when the timer is disabled.
    bool Disparar();

private:
    int intervalo_ = 1000;
    bool ativo_ = false;
};

using TimerFactory = std::function<std::unique_ptr<Timer>()>;

// Creates a timer with the installed factory (ManualTimer until one is installed).
std::unique_ptr<Timer> CriarTimer();
// Installs a factory (an empty one puts ManualTimer back); returns the previous one so a caller can
// put it back.
TimerFactory InstalarTimerFactory(TimerFactory f);

}  // namespace perif
