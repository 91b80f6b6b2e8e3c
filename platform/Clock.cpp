/*
 * Supplies the default real clock, the process-wide slot that lets a test swap in another clock,
 * the fake clock's sleep, deadline arithmetic and the local-time pattern formatter. CurrentClock
 * reads the atomic slot on every call and falls back to one static real clock when the slot is
 * null. ClockOverride swaps its clock into the slot and puts the earlier pointer back when
 * destroyed, so nested overrides must end in reverse order of creation. The formatter converts the
 * moment to local broken-down time once, then scans the pattern left to right, trying longer
 * tokens before shorter ones.
 */
#include "platform/Clock.h"

#include <atomic>
#include <ctime>
#include <thread>

namespace perif {

namespace {

class RealClock final : public Clock {
public:
    SteadyClock::time_point Now() const override { return SteadyClock::now(); }
    void Sleep(Millis ms) override {
        if (ms.count() > 0) std::this_thread::sleep_for(ms);
    }
};

RealClock& Relogio() {
    static RealClock real;
    return real;
}

// Atomic because device threads may read the clock while a test swaps it.
std::atomic<Clock*> g_atual{nullptr};

// Appends the last two decimal digits of v, zero-padded: 7 gives "07", 142 gives "42".
void Dois(std::string& r, int v) {
    r += static_cast<char>('0' + (v / 10) % 10);
    r += static_cast<char>('0' + v % 10);
}

bool Comeca(std::string_view s, size_t i, std::string_view token) { return s.substr(i, token.size()) == token; }

}  // namespace

Clock& CurrentClock() {
    Clock* c = g_atual.load();
    return c ? *c : Relogio();
}

Millis Deadline::Restante() const {
    // The end point was fixed on the clock current at construction; the remainder is read on the
    // clock current now.
    const auto resto = fim_ - Agora();
    if (resto <= SteadyClock::duration::zero()) return Millis(0);
    // Rounded up: a wait given "0 ms" while time remains would spin.
    return std::chrono::ceil<Millis>(resto);
}

void FakeClock::Sleep(Millis ms) {
    if (ms.count() <= 0) return;
    agora_ += ms;
    dormido_ += ms;
}

// The pointer handed back may be null, which stands for the real clock, so restoring it brings the
// default back.
ClockOverride::ClockOverride(Clock& c) : anterior_(g_atual.exchange(&c)) {}
ClockOverride::~ClockOverride() { g_atual.store(anterior_); }

std::string FormatarDataHora(std::string_view padrao, std::chrono::system_clock::time_point t) {
    const auto desdeEpoca = t.time_since_epoch();
    const auto segundos = std::chrono::floor<std::chrono::seconds>(desdeEpoca);
    // This is the fraction within the second, 0..999; floor keeps it non-negative for moments
    // before the epoch.
    const int ms = static_cast<int>(std::chrono::duration_cast<Millis>(desdeEpoca - segundos).count());
    const std::time_t tt = static_cast<std::time_t>(segundos.count());
    std::tm tm{};
    localtime_r(&tt, &tm);

    std::string r;
    for (size_t i = 0; i < padrao.size();) {
        // "yyyy" is tried before "yy" so four y's are not read as two short years; 2024 becomes
        // Dois(20) then Dois(24).
        if (Comeca(padrao, i, "yyyy")) {
            const int ano = tm.tm_year + 1900;
            Dois(r, ano / 100);
            Dois(r, ano % 100);
            i += 4;
        } else if (Comeca(padrao, i, "zzz")) {
            // The hundreds digit goes first, then two digits: 42 ms gives "0" then "42", so "042".
            r += static_cast<char>('0' + ms / 100);
            Dois(r, ms % 100);
            i += 3;
        } else if (Comeca(padrao, i, "yy")) {
            Dois(r, tm.tm_year % 100);
            i += 2;
        } else if (Comeca(padrao, i, "dd")) {
            Dois(r, tm.tm_mday);
            i += 2;
        } else if (Comeca(padrao, i, "mm")) {
            Dois(r, tm.tm_mon + 1);
            i += 2;
        } else if (Comeca(padrao, i, "hh")) {
            Dois(r, tm.tm_hour);
            i += 2;
        } else if (Comeca(padrao, i, "nn")) {
            Dois(r, tm.tm_min);
            i += 2;
        } else if (Comeca(padrao, i, "ss")) {
            Dois(r, tm.tm_sec);
            i += 2;
        } else {
            // Any other character is copied as is, including a lone 'y', 'm' or 'z'.
            r += padrao[i++];
        }
    }
    return r;
}

std::string FormatarAgora(std::string_view padrao) {
    return FormatarDataHora(padrao, std::chrono::system_clock::now());
}

}  // namespace perif
