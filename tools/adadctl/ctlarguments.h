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
    static QString commandName(Command command);

    int outputs = 8;
    bool demo = false;
    bool json = false;
    bool help = false;
    bool watch = false; // levels --watch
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
    void checkOperands();
    // Takes `flag` out of the operands; whether it was there.
    bool takeFlag(const QString &flag);
    void takeNumber(int maximum, const QString &what);
};
