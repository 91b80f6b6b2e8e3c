/*
 * Checks the manual timer, which ticks only when a test calls Disparar and only while enabled, and
 * the timer factory, which CriarTimer uses to build timers and which a test can replace and then
 * put back.
 */
#include "platform/Timer.h"

#include <gtest/gtest.h>

namespace {

TEST(ManualTimer, FiresOnlyWhileEnabled) {
    perif::ManualTimer t;
    int ticks = 0;
    t.OnTimer = [&] { ++ticks; };
    // Disparar reports whether a tick was delivered: while disabled it returns false and the
    // handler is not called.
    EXPECT_FALSE(t.Disparar());
    t.SetEnabled(true);
    EXPECT_TRUE(t.Disparar());
    EXPECT_TRUE(t.Disparar());
    EXPECT_EQ(ticks, 2);

    // A tick handler that stops its own timer, as the drivers' handlers do.
    t.OnTimer = [&] {
        ++ticks;
        t.SetEnabled(false);
    };
    // Disabling from inside the handler takes effect on the next Disparar, which then returns
    // false.
    EXPECT_TRUE(t.Disparar());
    EXPECT_FALSE(t.Disparar());
    EXPECT_EQ(ticks, 3);

    perif::ManualTimer semHandler;
    semHandler.SetEnabled(true);
    // Enabled but with no handler set still counts as a tick: Disparar returns true and calls
    // nothing.
    EXPECT_TRUE(semHandler.Disparar());
}

// A Timer that only stores its settings and never ticks; its type alone tells which factory built
// a timer.
class Contado final : public perif::Timer {
public:
    void SetInterval(int ms) override { intervalo = ms; }
    int Interval() const override { return intervalo; }
    void SetEnabled(bool on) override { ativo = on; }
    bool Enabled() const override { return ativo; }
    int intervalo = 0;
    bool ativo = false;
};

TEST(TimerFactory, InstalledFactoryIsUsedAndCanBePutBack) {
    EXPECT_NE(dynamic_cast<perif::ManualTimer*>(perif::CriarTimer().get()), nullptr);

    int criados = 0;
    // InstalarTimerFactory hands back the factory it replaced, so installing `anterior` again
    // restores the default.
    auto anterior = perif::InstalarTimerFactory([&] {
        ++criados;
        return std::make_unique<Contado>();
    });
    EXPECT_NE(dynamic_cast<Contado*>(perif::CriarTimer().get()), nullptr);
    EXPECT_EQ(criados, 1);

    perif::InstalarTimerFactory(anterior);
    EXPECT_NE(dynamic_cast<perif::ManualTimer*>(perif::CriarTimer().get()), nullptr);

    perif::InstalarTimerFactory([] { return std::make_unique<Contado>(); });
    perif::InstalarTimerFactory(nullptr);  // an empty factory means the manual timer again
    EXPECT_NE(dynamic_cast<perif::ManualTimer*>(perif::CriarTimer().get()), nullptr);
}

}  // namespace
