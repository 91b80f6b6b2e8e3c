// Time for the drivers: steady deadlines for every wait, local time only for log texts, and a sleep
// that tests can replace so driver tests never really sleep.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace perif {

using SteadyClock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// The clock the drivers read and sleep on. The default is the real steady clock and a real sleep.
// A test installs a `FakeClock` (below) through `ClockOverride` for the length of a test.
class Clock {
public:
    virtual ~Clock() = default;
    virtual SteadyClock::time_point Now() const = 0;
    virtual void Sleep(Millis ms) = 0;
};

Clock& CurrentClock();

// Convenience on the current clock.
inline SteadyClock::time_point Agora() { return CurrentClock().Now(); }
inline void Pausa(int ms) {
    if (ms > 0) CurrentClock().Sleep(Millis(ms));
}

// A deadline on the current clock: `Restante` never goes below 0.
class Deadline {
public:
    explicit Deadline(Millis duracao) : fim_(Agora() + duracao) {}
    static Deadline Em(int ms) { return Deadline(Millis(ms)); }
    bool Passou() const { return Agora() >= fim_; }
    Millis Restante() const;
    SteadyClock::time_point Fim() const { return fim_; }

private:
    SteadyClock::time_point fim_;
};

// Time that only moves when slept on or advanced; Sleep returns at once.
class FakeClock final : public Clock {
public:
    SteadyClock::time_point Now() const override { return agora_; }
    void Sleep(Millis ms) override;
    void Avancar(Millis ms) { agora_ += ms; }
    Millis TotalDormido() const { return dormido_; }

private:
    SteadyClock::time_point agora_{};
    Millis dormido_{0};
};

// Installs a clock for the lifetime of this object and restores the previous one afterwards.
class ClockOverride {
public:
    explicit ClockOverride(Clock& c);
    ~ClockOverride();
    ClockOverride(const ClockOverride&) = delete;
    ClockOverride& operator=(const ClockOverride&) = delete;

private:
    Clock* anterior_;
};

// Local wall-clock time written in the date-time patterns that settings and logs use: dd day,
// mm month, yy or yyyy year, hh hour, nn minute, ss second, zzz millisecond, each with leading
// zeros; '/' and ':' are the date and time separators; any other character is copied.
// "dd/mm hh:nn:ss:zzz" -> "07/03 14:05:09:042".
std::string FormatarAgora(std::string_view padrao);
// The same for a given moment (local time).
std::string FormatarDataHora(std::string_view padrao, std::chrono::system_clock::time_point t);

}  // namespace perif
