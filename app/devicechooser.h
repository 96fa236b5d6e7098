#pragma once

#include "app/devicechoicedialog.h"

#include <QObject>

class DeviceLink;

// The window's side of finding the processor: answers the link's device
// choice with a dialog, and says in the status bar which device is used, or
// was passed over and why.
class DeviceChooser : public QObject
{
    Q_OBJECT

public:
    using StatusText = std::function<void(const QString &)>;

    DeviceChooser(DeviceLink *link, QWidget *window, StatusText status);

    // Replaces the dialog (tests).
    void setQuestion(DeviceChoiceQuestion ask) { m_ask = std::move(ask); }

private:
    void onChoiceMade(const QVector<HidDeviceInfo> &devices, const QByteArray &path);

    QWidget *m_window;
    StatusText m_status;
    DeviceChoiceQuestion m_ask = &DeviceChoiceDialog::ask;
};
