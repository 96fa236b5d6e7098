#pragma once

#include "device/plugintransfer.h"
#include "protocol/requests.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class HIDThread;
class QTimer;
class Node;
class ParamTree;
class WriteQueue;

// Runs every exchange with the processor, one request in flight at a time:
// the probe and level polling, the read-all, the writes of changed
// parameters, the preset switch, the write of all stored parameters, the
// service commands and the plugin transfer. Events start a sequence when the
// sequencer is idle and wait in a FIFO otherwise; each response advances the
// sequence in progress.
//
// The main window owns it and forwards its slots; what belongs to the window
// (the level-reading menu entry, the connection indicator) comes in through
// setLevelReading() and goes out through connectionStatusChanged().
class DeviceSequencer : public QObject
{
    Q_OBJECT

public:
    enum State {
        Idle = 0,
        WritingChanges = 1,
        Polling = 2,
        WritingAll = 3,
        ReadingAll = 4,
        WritingPlugin = 5,
        VerifyingPlugin = 6,
        WritingPreset = 7,
        ServiceCommand = 8,
        ReadingBack = 9, // reading parameters whose writes the device refused
    };

    enum Event {
        ParameterChanged = 0,
        Tick = 1,
        WriteAll = 2,
        ReadAll = 3,
        PresetChanged = 4,
        WritePlugin = 5,
        Reboot = 6,
        RunBootloader = 7,
        Response = 8,
        ReadBack = 9, // raised by a refused write
    };

    // What a pass over a whole list is doing, for progress().
    enum ProgressKind { Reading = 0, Writing = 1 };

    // Asked once when a device answers while edits wait that it never got:
    // true sends them, false drops them for the device's values. The count is
    // the number of such edits.
    using OfflineEditsQuestion = std::function<bool(int count)>;

    // The parameter lists of the tree, by the number the requests use.
    enum ParamList { AllParams = 0, LevelParams = 1, StoredParams = 2 };

    // Edits reach it through `queue`; it takes indices from there one at a time.
    DeviceSequencer(HIDThread *hid, ParamTree *tree, WriteQueue *queue, QObject *parent = nullptr);

    void handleEvent(int event);

    int state() const { return m_state; }
    bool isConnected() const { return m_connected; }
    // The device answered the probe and then every read of a read-all: only
    // then is anything written to it.
    bool isVerified() const { return m_verified; }
    int currentIndex() const { return m_currentIndex; }
    QByteArray lastResponse() const { return m_lastResponse; }
    QList<int> pendingEvents() const { return m_pendingEvents; }
    bool levelReading() const { return m_levelReading; }
    // Parameters (indices of list 0) whose edited value the device has not
    // taken: edits waiting for a verified device, unanswered writes waiting
    // to be sent again once it answers, and writes it refused, until a read
    // shows its value again.
    QList<int> unwrittenParams() const;
    // The status a refused write gets in writeFailed() when nothing answered.
    static constexpr int NoAnswer = -1000;
    // Edits queued or being written, unanswered ones kept for the device
    // included (a write-all counts through progress() instead).
    int writesOnTheirWay() const;
    // True while a read-all or a write-all runs.
    bool isEditingBlocked() const { return m_editingBlocked; }
    // Without a question (the default) the edits are sent.
    void setOfflineEditsQuestion(OfflineEditsQuestion ask)
    {
        m_offlineEditsQuestion = std::move(ask);
    }

    // The plugin image, and the offset and block count of its transfer, which
    // states 5 and 6 step.
    void setPluginImage(const QByteArray &image) { m_pluginTransfer.setImage(image); }
    QByteArray pluginImage() const { return m_pluginTransfer.image(); }
    qint32 pluginOffset() const { return m_pluginTransfer.offset(); }
    qint32 pluginBlockCount() const { return m_pluginTransfer.blockCount(); }

public slots:
    void onRequestComplete(const QByteArray &response);
    void onParamEnqueuedForUpdate() { handleEvent(ParameterChanged); }
    void onPresetChanged() { handleEvent(PresetChanged); }
    void onTick() { handleEvent(Tick); }
    void readAll() { handleEvent(ReadAll); }
    void writeAll() { handleEvent(WriteAll); }
    void reboot() { handleEvent(Reboot); }
    void runBootloader() { handleEvent(RunBootloader); }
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
    // Request builders: each hands at most one request to the transport and
    // returns whether it did.
    bool sendReadRequest(int list);
    bool sendWriteRequest(int list);
    void sendWriteRequest(Node *node);
    bool sendNextQueuedWrite();
    bool sendPluginBlock();
    bool sendPluginReadBack();
    bool sendReboot();
    bool sendRunBootloader();

    // Checks of the last response.
    Requests::ReadResult parseReadResponse(int list, bool apply);
    bool isWriteAcknowledged() const;
    Requests::PluginBlockAck checkPluginBlockAck() const;
    bool verifyPluginReadBack();

    Node *nodeAt(int list, int index) const;
    void send(const QByteArray &request);
    void setEditingBlocked(bool blocked);
    // The last write sent was acknowledged: its node now holds what the device holds.
    void confirmWrite();

    void dispatch(int event);
    void start(int event);
    void advance();
    void startReadAll();
    void finishReadAll();
    void advancePolling();
    // A probe was answered after none was, or after a read-all that lost
    // answers (`newlyConnected` false): reads everything before any write.
    void onConnected(bool newlyConnected);
    // Drops every edit the device has not got, so the read-all shows its values.
    void dropUnsentEdits();
    // A refused write: the parameter shows what the device last confirmed and
    // is read again.
    void revertRefused(int paramIndex);
    bool sendNextReadBack();
    void advanceReadingBack();
    int listSize(int list) const;
    void reportWritesOnTheirWay();
    void onDeviceOpened();
    void setConnected(bool connected);
    // Marks the parameters of the list from an index on, or one node, as edits that wait for
    // a verified device; they go out after its first read-all.
    void keepAllForDevice(int list, int from = 0);
    void keepForDevice(Node *node);
    void advanceWritingAll();
    // Checks the last response as the answer to a write of the parameter;
    // whether the device took it.
    bool checkWrite(int paramIndex);

    // Hooks for the plugin transfer (event 5, states 5 and 6).
    void startPluginWrite();
    void advancePluginWrite();
    void advancePluginVerify();
    void applyPluginStep(const PluginTransfer::Step &step);

    HIDThread *m_hid;
    ParamTree *m_tree;
    WriteQueue *m_queue;

    qint32 m_currentIndex = 0;
    qint32 m_state = Idle;
    QByteArray m_lastResponse;
    QList<int> m_pendingEvents;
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
    // Unanswered writes, sent again after the device answers.
    QSet<int> m_retryWrites;
    // Writes the device refused, listed until a read brings its value.
    QSet<int> m_refusedWrites;
    // Refused parameters to read again, oldest first.
    QList<int> m_readBacks;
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

// What the connection indicator shows.
struct ConnectionIndicator
{
    QString text;
    QString styleSheet;
    QString toolTip; // what a click does
};
ConnectionIndicator connectionIndicator(bool connected);

// The DAC tab that a tick shows for the model text read from the device.
struct DacTabChoice
{
    static constexpr int SabreTab = 5;
    static constexpr int Ak449xTab = 6;

    bool changed = false; // the text differs from the last tick's: hide both, then show visibleTab
    int visibleTab = -1; // SabreTab, Ak449xTab or -1 for neither
};
DacTabChoice chooseDacTab(const QString &previousText, const QString &text);

// What the status bar says when a write of the named parameter failed with
// the status (DeviceSequencer::NoAnswer when nothing answered).
QString writeFailureText(const QString &parameter, int status);
// Why a write, a plugin or a service command was not sent.
QString notVerifiedText();
// What the status bar says while edits wait for the device; empty when none does.
QString unwrittenText(int count);
