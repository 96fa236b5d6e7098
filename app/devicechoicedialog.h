#pragma once

#include "device/hiddeviceinfo.h"

#include <QDialog>

#include <functional>

class QListWidget;

// Asks which of two or more attached devices with the processor's ids is the
// one to use. They are listed by path and by the strings the system reports,
// which only label them: the device's answers decide whether it is used.
class DeviceChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DeviceChoiceDialog(const QVector<HidDeviceInfo> &devices, QWidget *parent = nullptr);

    // The path of the selected device; empty when none is selected.
    QByteArray chosenPath() const;

    // Runs the dialog: the chosen path, or empty when cancelled.
    static QByteArray ask(QWidget *parent, const QVector<HidDeviceInfo> &devices);

private:
    QVector<HidDeviceInfo> m_devices;
    QListWidget *m_list = nullptr;
};

// How the window asks; tests answer without a dialog.
using DeviceChoiceQuestion = std::function<QByteArray(QWidget *, const QVector<HidDeviceInfo> &)>;
