#pragma once

#include "tools/adadctl/ctlarguments.h"
#include "tools/adadctl/ctldevice.h"

#include <QList>

#include <functional>
#include <memory>

class CtlModel;
class Node;
class QJsonDocument;
class QJsonValue;
class QTextStream;

// Runs one command line on the model and the device: values go to `out`,
// messages to `err`, and the result is the program's exit code.
class CtlCommand
{
public:
    enum ExitCode {
        Done = 0,
        UsageError = 2, // a bad command line, path or value: nothing was sent
        NoDevice = 3,
        DeviceError = 4, // the device refused a request or did not answer
        FileError = 5, // a file that cannot be read or written, or not a preset document
    };

    CtlCommand(const CtlArguments &arguments, CtlModel &model, QTextStream &out, QTextStream &err);
    ~CtlCommand();

    int run();

    // How many passes `levels --watch` shows before it ends; 0 (the default)
    // means until the program is stopped.
    void setWatchPasses(int passes) { m_watchPasses = passes; }
    // The time between two passes of `levels --watch`.
    void setWatchIntervalMs(int ms) { m_watchIntervalMs = ms; }

private:
    using Concerns = std::function<bool(Node *)>;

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
    Node *resolve(const QString &path);
    // Opens the device and reads everything, as the window does when it finds
    // the device. Null, with the exit code in `code`, when that failed.
    CtlDevice *connectDevice(int *code);
    // Reports the failures from `first` on that concern the command (and any
    // unanswered request); DeviceError when there was one, else Done.
    int checkFailures(int first, const Concerns &concerns);
    // The preset document in `path` (FileError when it cannot be used).
    int readPresetDocument(const QString &path, QJsonDocument *document);

    void printJson(const QJsonValue &value);
    void printLevels();

    const CtlArguments &m_arguments;
    CtlModel &m_model;
    QTextStream &m_out;
    QTextStream &m_err;
    std::unique_ptr<CtlDevice> m_device;
    int m_watchPasses = 0;
    int m_watchIntervalMs = 1000;
};
