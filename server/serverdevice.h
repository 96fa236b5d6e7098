#pragma once

#include "device/hiddeviceinfo.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CtlModel;
class DeviceSequencer;
class DeviceSession;
class Node;
class ParamTree;

// One processor as the server holds it: the model every client reads from,
// and the device session that keeps it equal to the device. It says who made
// each change (a client, a read from the device, a preset switch, a load) and
// when the device has taken the writes a request asked for.
class ServerDevice : public QObject
{
    Q_OBJECT

public:
    // Why a write did not reach the device; status as the sequencer gives it.
    struct WriteFailure
    {
        Node *node = nullptr;
        int status = 0;
    };
    using WriteDone = std::function<void(const QList<WriteFailure> &failures)>;
    using Finished = std::function<void()>;

    // With a session of its own, on the device at the path (empty: the one
    // attached). Outputs 0 asks the processor how many it has.
    ServerDevice(int outputs, const QByteArray &devicePath, QObject *parent = nullptr);
    // On a device manager's session, which the manager ticks and outlives
    // this; outputs as above.
    ServerDevice(DeviceSession *session, const HidDeviceInfo &device, int outputs,
                 QObject *parent = nullptr);
    ~ServerDevice() override;

    // The serial number when the device has one, else its path.
    QString id() const;
    HidDeviceInfo info() const { return m_info; }
    // 0 until the processor has said how many it has.
    int outputs() const { return m_counting == Counting::Done ? m_outputs : 0; }
    bool isConnected() const;
    bool isVerified() const;
    int unwritten() const;
    int writing() const;

    ParamTree &tree() const;
    DeviceSession *session() const;
    DeviceSequencer *sequencer() const;

    // Starts the probe; the first read-all follows the first answer.
    void start();

    // Sets values as `origin` ("3" for client 3, "load"): `apply` changes the
    // model, and every change it makes is reported with that origin.
    void applyAs(const QString &origin, const std::function<void()> &apply);
    // Queues the nodes for writing; `done` runs once the device has taken
    // every one, or with the failures when one was refused or unanswered.
    void write(const QList<Node *> &nodes, WriteDone done);
    // Writes every stored parameter (after a load).
    void writeAll(WriteDone done);
    // Writes the preset parameter; the device then holds the other preset's
    // values, which a read-all brings in with origin "preset".
    void switchPreset(Finished done);
    void readAll(Finished done);
    // The level parameters are read while someone wants them.
    void setLevelReading(bool on);

signals:
    void changed(Node *node, const QString &origin);
    void stateChanged();
    void levelsRead();

private:
    // Finding the output count: the probe, then the volume of the first
    // output only the larger processor has.
    enum class Counting { Done, Probe, Volume };

    struct PendingWrite
    {
        QList<int> indices;
        // The value each was set to: an acknowledgement of an older value
        // does not answer for it.
        QHash<int, QByteArray> bytes;
        // The stay in the write queue each joined (see m_queueStays).
        QHash<int, quint64> stays;
        QList<WriteFailure> failures;
        WriteDone done;
    };

    void setUp(int outputs);
    // Gives the session the model; from then on its sequencer serves it.
    void attachModel();
    void onCountingTick();
    void onCountingAnswer(const QByteArray &answer);
    void onValueChanged(Node *node);
    void onWriteConfirmed(int paramIndex);
    void onWriteFailed(int paramIndex, int status);
    void settle();
    void onReadAllFinished();

    int m_outputs = 0;
    Counting m_counting = Counting::Done;
    bool m_countingAsked = false; // a request of the count is in flight
    bool m_levelsWanted = false;
    std::unique_ptr<CtlModel> m_model;
    std::unique_ptr<DeviceSession> m_ownedSession;
    QPointer<DeviceSession> m_session;
    HidDeviceInfo m_info;
    QString m_origin;
    // Origin of the read-all in progress: "device", or "preset" after a switch.
    QString m_readAllOrigin = QStringLiteral("device");
    QList<PendingWrite> m_pendingWrites;
    // Per parameter, how often it has entered the write queue: the writes that
    // joined one stay are answered by the one value written for it.
    QHash<int, quint64> m_queueStays;
    QList<Finished> m_readAllWaiters;
    QList<WriteDone> m_writeAllWaiters;
    QList<WriteFailure> m_writeAllFailures;
    bool m_levelsNoticePending = false;
    // The value each node was last reported with.
    QHash<const Node *, QJsonValue> m_lastValues;
};
