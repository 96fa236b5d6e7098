#pragma once

#include <QObject>

// What paces a device session's probe: a timer in the program, steps taken
// by hand in a test, so that no test waits for a second to pass.
class DeviceClock : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Ticks every intervalMs from now on, until stop().
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void ticked();
};
