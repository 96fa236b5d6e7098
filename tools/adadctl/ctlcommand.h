#pragma once

#include "params/presetloadreport.h"
#include "tools/adadctl/ctlarguments.h"
#include "tools/adadctl/ctldevice.h"
#include "tools/adadctl/ctlserver.h"

#include <QList>
#include <QString>
#include <QTextStream>
#include <QUrl>

#include <functional>
#include <memory>

class CtlModel;
class Node;
class QJsonDocument;
class QJsonValue;

// Runs one command line on the model and the device: values go to `out`,
// messages to `err`, and the result is the program's exit code.
//
// Without --outputs the model waits for the device: the command line is first
// checked against the largest processor, so a bad path or value opens
// nothing; then the device is asked whether it has an Analog Output 13, and
// the command runs on the model of the count found.
//
// When a server answers (at --server URL, or at the default address), the
// command goes there instead: the device stays closed, values come from the
// server's model and writes are acknowledged by it. --direct and --demo open
// the device as before.
class CtlCommand
{
public:
    enum ExitCode {
        Done = 0,
        UsageError = 2, // a bad command line, path or value: nothing was written
        NoDevice = 3,
        DeviceError = 4, // the device refused a request or did not answer
        FileError = 5, // a file that cannot be read or written, or not a preset document
        PartlyDone = 6, // done, but with values skipped, left out or clamped
    };

    CtlCommand(const CtlArguments &arguments, QTextStream &out, QTextStream &err);
    ~CtlCommand();

    int run();
    // The output count the command ran with (0 before it ran on a model).
    int outputs() const;

    // How many passes `levels --watch` shows before it ends; 0 (the default)
    // means until the program is stopped.
    void setWatchPasses(int passes) { m_watchPasses = passes; }
    // The time between two passes of `levels --watch`.
    void setWatchIntervalMs(int ms) { m_watchIntervalMs = ms; }
    // The server tried when the command line names none; an empty URL tries
    // none, so the device is opened at once.
    void setDefaultServer(const QUrl &url) { m_defaultServer = url; }

private:
    using Concerns = std::function<bool(Node *)>;

    int runCommand();
    // Connects to the server the command goes to: true when it answered;
    // false with `code` Done when the device is to be opened instead, or with
    // the exit code of a failure.
    bool openServer(int *code);
    int runThroughServer();
    // Chooses the server's processor (--device, or the only one) and waits
    // for its first read-all; its output count, or 0 with the exit code.
    int chooseServerDevice(int *code);
    CtlServer::Reply serverCall(const QString &method, const QJsonObject &params = {});
    // Reports a failed call; the exit code it stands for.
    int serverFailure(const CtlServer::Reply &reply);
    // Writes the values (path: preset-form value) through the server.
    int serverSet(const QJsonObject &values);
    // The model filled with the device's values, from the server's preset
    // document or a read-all; false, with the exit code in `code`, when that
    // failed, and while the command line is only being checked (code Done).
    bool readModel(int *code, const Concerns &concerns);
    bool needsDevice() const;
    // Asks the device for its output count; 0, with the exit code in `code`,
    // when the command cannot go on.
    int findOutputs(int *code);

    int list();
    int get();
    int set();
    int dump();
    int load();
    int preset();
    int mute(bool muted);
    int levels();
    int versions();
    int eqImport();
    int eqExport();

    // Prints "ror-adadctl: message" on err; returns `code`.
    int fail(int code, const QString &message);
    // With --verbose, "ror-adadctl: message" on err.
    void note(const QString &message);
    // Values go here: nowhere while the command line is only being checked.
    QTextStream &out();
    Node *resolve(const QString &path);
    // The device of --device (or the only one), not yet opened; null, with
    // the exit code in `code`, when the path names no attached device.
    CtlDevice *openDevice(int *code);
    // Opens the device and reads everything, as the window does when it finds
    // the device. Null, with the exit code in `code`, when that failed, and
    // while the command line is only being checked (code Done).
    CtlDevice *connectDevice(int *code);
    // Reads only `params` after the probe, straight from the transport, as
    // a get needs: no read-all. Done, or the exit code of the first failure.
    int readOnly(CtlDevice *device, const QList<Node *> &params);
    // Says why no device answered; NoDevice.
    int reportNoDevice();
    // Reports the failures from `first` on that concern the command (and any
    // unanswered request); DeviceError when there was one, else Done.
    int checkFailures(int first, const Concerns &concerns);
    // The preset document in `path` (FileError when it cannot be used), and
    // what reading it into this model would do.
    int readPresetDocument(const QString &path, QJsonDocument *document, PresetLoadReport *report);

    void printJson(const QJsonValue &value);
    // The model's levels, or those a server sent.
    void printLevels(const QJsonObject *given = nullptr);

    CtlModel &model() const { return *m_model; }

    const CtlArguments &m_arguments;
    QTextStream &m_out;
    QTextStream &m_err;
    QString m_discarded;
    QTextStream m_discard {&m_discarded};
    // True while the command runs only to check its command line.
    bool m_checking = false;
    // The device answered the probe while the output count was found.
    bool m_probed = false;
    std::unique_ptr<CtlModel> m_model;
    std::unique_ptr<CtlDevice> m_device;
    QUrl m_defaultServer = CtlServer::defaultUrl();
    std::unique_ptr<CtlServer> m_server;
    QString m_serverDevice; // the server's id of the processor used
    int m_watchPasses = 0;
    int m_watchIntervalMs = 1000;
};
