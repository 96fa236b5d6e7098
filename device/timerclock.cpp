#include "device/timerclock.h"

#include <QTimerEvent>

void TimerClock::start(int intervalMs)
{
    // A probe a few milliseconds late matters to nobody; waking less often does.
    m_timer.start(intervalMs, Qt::CoarseTimer, this);
}

void TimerClock::stop()
{
    m_timer.stop();
}

void TimerClock::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        emit ticked();
    else
        DeviceClock::timerEvent(event);
}
