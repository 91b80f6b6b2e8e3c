/*
 * Checks the clock helpers: local-time formatting by pattern, formatting of the current moment,
 * and a fake clock that drives pauses and deadlines while a ClockOverride is in scope. The
 * LocalTime fixture fixes TZ for each test and then puts back whatever TZ held before. Overrides
 * nest, with the innermost taking the pauses, and when the last one ends the real clock is used
 * again.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>

namespace {

using namespace std::chrono;

// A moment given as UTC fields.
system_clock::time_point Utc(int ano, int mes, int dia, int h, int n, int s, int ms) {
    // Zeroing the tm leaves tm_isdst and the other fields at zero, and timegm reads the fields as
    // UTC, so the result does not depend on the TZ the fixture sets.
    std::tm tm{};
    tm.tm_year = ano - 1900;
    tm.tm_mon = mes - 1;
    tm.tm_mday = dia;
    tm.tm_hour = h;
    tm.tm_min = n;
    tm.tm_sec = s;
    // Milliseconds are added after the conversion because time_t holds whole seconds.
    return system_clock::from_time_t(timegm(&tm)) + milliseconds(ms);
}

class LocalTime : public ::testing::Test {
protected:
    // Three hours behind UTC, no summer time: shows that the local time is what gets written.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // The old value is copied because a later setenv may overwrite getenv's string; nullopt
        // records that TZ was unset.
        anterior_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "BRT3", 1);
        // tzset makes the C library reread TZ; without it, the zone already loaded could still be
        // used.
        tzset();
    }
    void TearDown() override {
        if (anterior_)
            setenv("TZ", anterior_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> anterior_;
};

TEST_F(LocalTime, LogPatterns) {
    struct Caso {
        const char* padrao;
        system_clock::time_point t;
        const char* esperado;
    } casos[] = {
        {"dd/mm hh:nn:ss:zzz", Utc(2024, 3, 7, 17, 5, 9, 42), "07/03 14:05:09:042"},
        {"dd/mm/yy hh:nn:ss:zzz", Utc(2024, 3, 7, 17, 5, 9, 42), "07/03/24 14:05:09:042"},
        {"hh:nn:ss:zzz", Utc(2024, 3, 7, 17, 5, 9, 42), "14:05:09:042"},
        {"hh:nn:ss:zzz", Utc(2024, 3, 7, 17, 5, 9, 0), "14:05:09:000"},
        {"hh:nn:ss:zzz", Utc(2024, 3, 7, 17, 5, 9, 999), "14:05:09:999"},
        // Before 03:00 UTC the local date is still the previous day.
        {"dd/mm/yy hh:nn:ss:zzz", Utc(2024, 1, 1, 2, 30, 0, 5), "31/12/23 23:30:00:005"},
        {"yyyy-mm-dd", Utc(2024, 1, 1, 12, 0, 0, 0), "2024-01-01"},
        {"[hh] x", Utc(2024, 1, 1, 12, 0, 0, 0), "[09] x"},
    };
    // 17:05:09.042 UTC is written as 14:05:09:042 in this zone. zzz always gets three digits, so 0
    // ms gives 000. Text outside the pattern letters, such as "[" and " x", is copied as it is.
    for (const auto& c : casos) EXPECT_EQ(perif::FormatarDataHora(c.padrao, c.t), c.esperado) << c.padrao;
}

TEST(FormatarAgora, WritesTheCurrentTimeInThePattern) {
    const std::string s = perif::FormatarAgora("dd/mm hh:nn:ss:zzz");
    // Only the shape is checked, because the actual time is not known in advance.
    EXPECT_TRUE(std::regex_match(s, std::regex(R"(\d\d/\d\d \d\d:\d\d:\d\d:\d\d\d)"))) << s;
}

TEST(FakeClock, PausesAndDeadlinesMoveOnlyWithTheFakeTime) {
    perif::FakeClock relogio;
    perif::ClockOverride usar(relogio);
    const auto inicio = perif::Agora();

    // The deadline is set 1000 ms after the fake start. A pause of 250 leaves 750, and the zero
    // and negative pauses add nothing.
    const auto prazo = perif::Deadline::Em(1000);
    perif::Pausa(250);
    perif::Pausa(0);
    perif::Pausa(-5);
    EXPECT_EQ(perif::Agora() - inicio, milliseconds(250));
    EXPECT_EQ(relogio.TotalDormido(), milliseconds(250));
    EXPECT_EQ(prazo.Restante(), milliseconds(750));
    EXPECT_FALSE(prazo.Passou());

    // Avancar moves time without counting as sleep, so TotalDormido stays at 250 while the
    // deadline is reached.
    relogio.Avancar(milliseconds(750));
    EXPECT_TRUE(prazo.Passou());
    relogio.Avancar(milliseconds(100));
    EXPECT_EQ(prazo.Restante(), milliseconds(0));  // never negative
    EXPECT_EQ(relogio.TotalDormido(), milliseconds(250));
}

TEST(ClockOverride, NestsAndRestoresTheRealClock) {
    perif::FakeClock a, b;
    {
        perif::ClockOverride usarA(a);
        {
            perif::ClockOverride usarB(b);
            perif::Pausa(10);
        }
        // With usarB gone, a is in force again and receives these 20 ms.
        perif::Pausa(20);
    }
    EXPECT_EQ(a.TotalDormido(), milliseconds(20));
    EXPECT_EQ(b.TotalDormido(), milliseconds(10));
    // Back on the real clock: a real pause really passes.
    const auto t0 = steady_clock::now();
    perif::Pausa(5);
    // A real pause must take at least its length in steady time, which shows that no fake remains
    // installed.
    EXPECT_GE(steady_clock::now() - t0, milliseconds(5));
}

}  // namespace
