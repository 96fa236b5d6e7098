#pragma once

#include "device/devicelink.h"

class DeviceSequencer;
class DeviceSession;

// The processor on this machine: a DeviceSession (its HID thread and
// sequencer) behind the link's interface. It adds no request of its own.
class LocalLink : public DeviceLink
{
    Q_OBJECT

public:
    // `session` has its model attached and outlives the link.
    explicit LocalLink(DeviceSession *session, QObject *parent = nullptr);

    DeviceSession *session() const { return m_session; }
    DeviceSequencer *sequencer() const;

    bool isConnected() const override;
    bool isVerified() const override;
    int unwrittenCount() const override;
    int writesOnTheirWay() const override;
    bool isEditingBlocked() const override;
    bool levelReading() const override;
    void setOfflineEditsQuestion(OfflineEditsQuestion ask) override;
    void setDeviceChoice(DeviceSession::DeviceChoice choose) override;

    void start() override;
    void lookNow() override;

    void readAll() override;
    void writeAll() override;
    void writePlugin(const QByteArray &image) override;
    void reboot() override;
    void runBootloader() override;
    void setLevelReading(bool on) override;

private:
    DeviceSession *m_session;
};
