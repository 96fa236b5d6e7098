#pragma once

#include "device/pendingwrites.h"
#include "device/plugintransfer.h"
#include "params/paramtree.h"
#include "protocol/requests.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class HIDThread;
class QTimer;
class Node;
class WriteQueue;

// Runs every exchange with the processor, one request in flight at a time:
// the probe and level polling, the read-all, the writes of changed
// parameters, the preset switch, the write of all stored parameters, the
// service commands and the plugin transfer. A command starts its sequence
// when the sequencer is idle and waits in a FIFO otherwise; each response
// advances the sequence in progress.
//
// A DeviceSession owns it, feeds it the transport's answers, the model's
// edits and the probe's ticks; a front end gives it commands and follows its
// signals.
class DeviceSequencer : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Idle,
        WritingChanges,
        Polling,
        WritingAll,
        ReadingAll,
        WritingPlugin,
        VerifyingPlugin,
        WritingPreset,
        ServiceCommand,
        ReadingBack, // reading parameters whose writes the device refused
        // reading what the processor's own remote control may have changed
        ReadingRemote,
    };
    Q_ENUM(State)

    // What starts a sequence; the ones that arrive while busy wait in order.
    enum class Event {
        ParameterChanged,
        Tick,
        WriteAll,
        ReadAll,
        PresetChanged,
        WritePlugin,
        Reboot,
        RunBootloader,
        Response,
        ReadBack, // raised by a refused write
    };
    Q_ENUM(Event)

    // What a pass over a whole list is doing, for progress().
    enum ProgressKind { Reading = 0, Writing = 1 };

    // Asked once when a device answers while edits wait that it never got:
    // true sends them, false drops them for the device's values. The count is
    // the number of such edits.
    using OfflineEditsQuestion = std::function<bool(int count)>;

    // The status a refused write gets in writeFailed() when nothing answered.
    static constexpr int NoAnswer = PendingWrites::NoAnswer;

    // Edits reach it through `queue`; it takes indices from there one at a time.
    DeviceSequencer(HIDThread *hid, ParamTree *tree, WriteQueue *queue, QObject *parent = nullptr);

    State state() const { return m_state; }
    // Nothing in flight and nothing waiting, as idle() announces.
    bool isIdle() const { return m_state == State::Idle && m_pendingEvents.isEmpty(); }
    bool isConnected() const { return m_connected; }
    // The device answered the probe and then every read of a read-all: only
    // then is anything written to it.
    bool isVerified() const { return m_verified; }
    int currentIndex() const { return m_currentIndex; }
    QByteArray lastResponse() const { return m_lastResponse; }
    QList<Event> pendingEvents() const { return m_pendingEvents; }
    bool levelReading() const { return m_levelReading; }
    // Parameters (indices of list 0) whose edited value the device has not
    // taken: edits waiting for a verified device, unanswered writes waiting
    // to be sent again once it answers, and writes it refused, until a read
    // shows its value again.
    QList<int> unwrittenParams() const;
    // Edits queued or being written, unanswered ones kept for the device
    // included (a write-all counts through progress() instead).
    int writesOnTheirWay() const;
    // True while a read-all or a write-all runs.
    bool isEditingBlocked() const { return m_editingBlocked; }
    // What the processor's own remote control changes without the host
    // knowing: master volume, preset and input source. Read once per tick of
    // the probe while the device is verified.
    QList<Node *> remoteParams() const;
    // Without a question (the default) the edits are sent.
    void setOfflineEditsQuestion(OfflineEditsQuestion ask)
    {
        m_offlineEditsQuestion = std::move(ask);
    }

    // The plugin image for writePlugin(), and the offset and block count of
    // its transfer.
    void setPluginImage(const QByteArray &image) { m_pluginTransfer.setImage(image); }
    QByteArray pluginImage() const { return m_pluginTransfer.image(); }
    qint32 pluginOffset() const { return m_pluginTransfer.offset(); }
    qint32 pluginBlockCount() const { return m_pluginTransfer.blockCount(); }

public slots:
    // The transport's answer to the request in flight.
    void onRequestComplete(const QByteArray &response);
    // Writes what the write queue holds, oldest first.
    void writeChanges() { handleEvent(Event::ParameterChanged); }
    // The probe's tick: the probe, then the reads of what the processor's
    // own remote control may have changed (remoteParams()), then a pass of
    // level reads while level reading is on.
    void tick();
    void readAll() { handleEvent(Event::ReadAll); }
    // Every stored parameter, as after loading a preset file.
    void writeAll() { handleEvent(Event::WriteAll); }
    // Writes the preset parameter; when the device takes it, reads everything.
    void switchPreset() { handleEvent(Event::PresetChanged); }
    // Writes the image of setPluginImage() and reads it back.
    void writePlugin() { handleEvent(Event::WritePlugin); }
    void reboot() { handleEvent(Event::Reboot); }
    void runBootloader() { handleEvent(Event::RunBootloader); }
    // Whether a tick's poll stores the level parameters ("   Read Levels").
    // While on, the levels are read pass after pass as fast as the bus
    // allows; an edit waits at most for the level read in flight.
    void setLevelReading(bool on);

signals:
    // The probe's outcome differs from what was known, or a write found the
    // device gone.
    void connectionStatusChanged(bool connected);
    // A write of the parameter (index of list 0) was refused with the status,
    // or got no answer (NoAnswer). An unanswered write is sent again once
    // the device answers a probe.
    void writeFailed(int paramIndex, int status);
    // The device acknowledged a write of the parameter (index of list 0).
    void writeConfirmed(int paramIndex);
    // A read-all or write-all began (true) or ended (false): meanwhile the
    // parameter views take no edits.
    void editingBlockedChanged(bool blocked);
    // The set of unwritten parameters changed; count is its new size.
    void unwrittenChanged(int count);
    // A read of the read-all (parameter index of list 0) was refused with the
    // status, got no answer (NoAnswer), or brought a value the parameter
    // cannot take (status 0). The parameter keeps its value.
    void readFailed(int paramIndex, int status);
    // A read-all has walked the whole list.
    void readAllFinished();
    // A write-all has ended: walked the whole list, or kept its rest for a
    // device that stopped answering.
    void writeAllFinished();
    // A read-all or write-all (ProgressKind) has had `done` of `total`
    // requests answered; it starts with done 0.
    void progress(int kind, int done, int total);
    // writesOnTheirWay() changed.
    void writesOnTheirWayChanged(int count);
    // Nothing in flight and nothing waiting.
    void idle();
    // Something the user asked for was not done; the text says why.
    void notice(const QString &text);
    // The plugin transfer's progress window.
    void pluginProgressLabelChanged(const QString &text);
    void pluginProgressChanged(int value);
    void pluginProgressVisibleChanged(bool visible);
    // The transfer's outcome, for a modal message box: connect it directly, so
    // that the state after a verification outcome is set once the box closed.
    // `succeeded`: the image was written and read back equal.
    void pluginTransferFinished(const QString &message, bool succeeded);

private:
    using List = ParamTree::ParamList;

    void handleEvent(Event event);
    void start(Event event);
    void advance();
    // Appends the event once to the waiting ones.
    void postOnce(Event event);

    // Request builders: each hands at most one request to the transport and
    // returns whether it did.
    bool sendReadRequest(List list);
    bool sendWriteRequest(List list);
    void sendWriteRequest(Node *node);
    bool sendNextQueuedWrite();
    bool sendNextReadBack();
    Requests::ReadResult parseReadResponse(List list, bool apply);
    Node *nodeAt(List list, int index) const;
    int listSize(List list) const;

    void startReadAll();
    void advanceReadingAll();
    void finishReadAll();
    void advancePolling();
    void advanceWritingAll();
    void advanceReadingBack();
    // After an answered probe of a verified device: reads the remote
    // control's parameters when a tick asked for them; false when none is due.
    bool startReadingRemote();
    void advanceReadingRemote();
    // Reads the level parameter at `from` and so on, after anything waiting;
    // idle when the list is done.
    void continueLevelPass(int from);
    // A pass of level reads that follows the last one, not a tick of the probe.
    void pollLevels() { handleEvent(Event::Tick); }
    // A probe was answered after none was, or after a read-all that lost
    // answers (`newlyConnected` false): reads everything before any write.
    void onConnected(bool newlyConnected);
    // Drops every edit the device has not got, so the read-all shows its values.
    void dropUnsentEdits();
    // A read brought the parameter's value: a refusal of it is settled.
    void settleRead(int paramIndex, const Requests::ReadResult &result);
    // Checks the last response as the answer to a write of the parameter;
    // whether the device took it.
    bool checkWrite(int paramIndex);
    // A refused write: the parameter shows what the device last confirmed and
    // is read again.
    void revertRefused(int paramIndex);
    // Marks the parameters of the list from an index on, or one node, as edits that wait for
    // a verified device; they go out after its first read-all.
    void keepAllForDevice(List list, int from = 0);
    void keepForDevice(Node *node);
    // An edit of the parameter (index of list 0) is queued or kept to be sent
    // again: newer than what the device holds, so a read leaves it alone.
    bool isOnItsWay(int paramIndex) const;
    void reportWritesOnTheirWay();
    void reportUnwritten();
    void onDeviceOpened();
    void setConnected(bool connected);
    void setEditingBlocked(bool blocked);

    // The plugin transfer: its first request, or the answer to one.
    void applyPluginStep(const PluginTransfer::Step &step);

    HIDThread *m_hid;
    ParamTree *m_tree;
    WriteQueue *m_queue;

    qint32 m_currentIndex = 0;
    State m_state = State::Idle;
    QByteArray m_lastResponse;
    QList<Event> m_pendingEvents;
    bool m_connected = false;
    bool m_editingBlocked = false;
    bool m_levelReading = false;
    // Level polling: where an interrupted pass goes on, and the next pass.
    int m_pollResume = 0;
    QTimer *m_pollTimer = nullptr;
    bool m_verified = false;
    bool m_readAllComplete = false; // every read of the pass in progress was answered
    int m_readAllAnswered = 0; // reads of the pass in progress that were answered
    int m_readAllUsable = 0; // ... with status 0 and a value the parameter takes
    // A tick of the probe asked for the remote control's parameters.
    bool m_remoteReadDue = false;
    int m_remoteIndex = 0;
    PendingWrites m_pending;
    OfflineEditsQuestion m_offlineEditsQuestion;
    int m_reportedWritesOnTheirWay = 0;
    PluginTransfer m_pluginTransfer;
    // The last parameter write sent, for its acknowledgement.
    Node *m_writtenNode = nullptr;
    QByteArray m_writtenBytes;
};

// Whether a read-all's answers (answered, of which usable came with status 0
// and a value the parameter took) show a board that only shares the ids.
bool answersAreForeign(int answered, int usable);
