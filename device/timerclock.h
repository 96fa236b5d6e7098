#pragma once

#include "device/deviceclock.h"

#include <QBasicTimer>

// The clock of the running program: a coarse timer of the event loop.
class TimerClock : public DeviceClock
{
    Q_OBJECT

public:
    using DeviceClock::DeviceClock;

    void start(int intervalMs) override;
    void stop() override;
    bool isActive() const override { return m_timer.isActive(); }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_timer;
};
