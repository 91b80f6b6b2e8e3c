// The drivers' timers (platform/Timer.h) on the Qt event loop of the user-interface thread.
#pragma once

#include <memory>

#include <QTimer>

#include "platform/Timer.h"

namespace station {

// Ticks only while enabled with an interval above 0: a timer of interval 0 never fires, where a
// QTimer of 0 would fire on every pass of the event loop. A tick's error goes to the standard error
// report.
class QtTimer final : public perif::Timer {
public:
    QtTimer();
    void SetInterval(int ms) override;
    int Interval() const override { return intervalo_; }
    void SetEnabled(bool on) override;
    bool Enabled() const override { return ativo_; }

private:
    void Atualizar();

    QTimer timer_;
    int intervalo_ = 1000;
    bool ativo_ = false;
};

// Makes every driver timer created from now on a QtTimer.
void InstalarTimerQt();

}  // namespace station
