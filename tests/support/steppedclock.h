#pragma once

#include "device/deviceclock.h"

// A device clock that ticks only when a test steps it.
class SteppedClock : public DeviceClock
{
    Q_OBJECT

public:
    using DeviceClock::DeviceClock;

    void start(int intervalMs) override
    {
        m_intervalMs = intervalMs;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int intervalMs() const { return m_intervalMs; }

    // One interval passes: a running clock ticks.
    void step()
    {
        if (m_active)
            emit ticked();
    }

private:
    int m_intervalMs = 0;
    bool m_active = false;
};
