#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVector>

// A HID device with the processor's vendor and product ids, as hid_enumerate
// lists it. Other boards use the same ids, so the strings never decide which
// device is the processor (its answers do); they only help the user tell two
// apart.
struct HidDeviceInfo
{
    QByteArray path; // what hid_open_path takes
    QString manufacturer;
    QString product;
    QString serial;

    // "/dev/hidraw3 (Maker Board, serial 0042)", or the path alone.
    QString label() const;
};

// Every device with the processor's ids, in the order the system lists them.
QVector<HidDeviceInfo> enumerateProcessorCandidates();

Q_DECLARE_METATYPE(HidDeviceInfo)
Q_DECLARE_METATYPE(QVector<HidDeviceInfo>)
