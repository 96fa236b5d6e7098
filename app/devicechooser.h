#pragma once

#include "app/devicechoicedialog.h"

#include <QObject>

class HIDThread;

// The window's side of finding the processor: asks the user when two or more
// devices could be it, remembers the answer in the HID thread for the
// session, and says in the status bar which device was passed over and why.
class DeviceChooser : public QObject
{
    Q_OBJECT

public:
    using StatusText = std::function<void(const QString &)>;

    DeviceChooser(HIDThread *hid, QWidget *window, StatusText status);

    // Replaces the dialog (tests).
    void setQuestion(DeviceChoiceQuestion ask) { m_ask = std::move(ask); }

private:
    void onChoiceNeeded(const QVector<HidDeviceInfo> &devices);

    HIDThread *m_hid;
    QWidget *m_window;
    StatusText m_status;
    DeviceChoiceQuestion m_ask = &DeviceChoiceDialog::ask;
    bool m_asking = false;
};
