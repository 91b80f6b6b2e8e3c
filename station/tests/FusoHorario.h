// The test programs that read dates and times from a database include this once: they run in a zone
// 5 h 45 min east of UTC, set before main. In UTC a time read as local time, or local time read as
// UTC, would look right. The zone is a POSIX rule, so no time zone database is needed.
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>

#include <cstdlib>
#include <ctime>

namespace stationtest {

inline constexpr const char* kFusoDosTestes = "<+0545>-5:45";
inline constexpr int kDeslocamentoDosTestes = (5 * 60 + 45) * 60;  // seconds east of UTC

namespace {
[[maybe_unused]] const bool fusoPosto = [] {
    ::setenv("TZ", kFusoDosTestes, 1);
    ::tzset();
    return true;
}();
}  // namespace

}  // namespace stationtest

// The zone really is away from UTC, for the C library and for Qt alike.
TEST(FusoHorario, TheTestsRunAwayFromUtc) {
    const std::time_t agora = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(::localtime_r(&agora, &local), nullptr);
    EXPECT_EQ(local.tm_gmtoff, stationtest::kDeslocamentoDosTestes);
    EXPECT_EQ(QDateTime::currentDateTime().offsetFromUtc(), stationtest::kDeslocamentoDosTestes);
}
