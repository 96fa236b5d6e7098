#pragma once

#include <QString>
#include <QStringList>

// The command line of ror-adadctl, taken apart without touching anything:
// the global options, the command and its operands. A line that cannot run
// leaves `error` set (a usage error, exit code 2).
class CtlArguments
{
public:
    enum class Command {
        None,
        List,
        Get,
        Set,
        Dump,
        Load,
        Preset,
        Mute,
        Unmute,
        Levels,
        Versions,
        EqImport,
        EqExport,
    };

    // `arguments` without the program name.
    static CtlArguments parse(const QStringList &arguments);
    static QString usage();
    // What a usage error prints: one line, and where the rest is.
    static QString usageErrorText(const QString &error);
    static QString commandName(Command command);

    // --outputs; 0 when not given: the device is asked how many it has.
    int outputs = 0;
    bool verbose = false; // --verbose: say on stderr what was found out
    bool demo = false;
    bool json = false;
    bool help = false;
    bool version = false;
    bool watch = false; // levels --watch
    // --device PATH: the device to use when two or more with the processor's
    // ids are attached (a path hid_enumerate lists). Empty: the only one.
    QString devicePath;
    // --server URL: the ror-adadd to send the command to; empty: the default
    // address, where no server means the device is opened instead.
    QString serverUrl;
    // --token-file FILE: the token a server asks for, read from the file only.
    QString tokenFile;
    bool direct = false; // --direct: open the device, even with a server running
    bool apply = false; // eq-import --apply
    bool biquad = false; // eq-export --biquad
    Command command = Command::None;
    QStringList operands;
    // For preset, mute and unmute: the number given (checked against the
    // output count here, so a bad one never reaches the device).
    int number = 0;
    QString error;

private:
    bool takeOption(const QStringList &arguments, int &i);
    // The value of an option given as "--name VALUE" or "--name=VALUE";
    // false, with `error` set, when there is none.
    bool takeValue(const QString &name, const QStringList &arguments, int &i, QString *value);
    void checkOperands();
    // Takes `flag` out of the operands; whether it was there.
    bool takeFlag(const QString &flag);
    void takeNumber(int maximum, const QString &what);
};
