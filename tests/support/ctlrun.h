#pragma once

#include "tools/adadctl/ctlarguments.h"
#include "tools/adadctl/ctlcommand.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

// What one ror-adadctl command printed and returned.
struct CtlOutcome
{
    int code = -1;
    QString out;
    QString err;
    int outputs = 0; // the output count the command ran with
};

// Runs a command line in process, as the program's main does: parsed
// arguments, the real HID thread and sequencer on a fresh model. `watchPasses`
// ends a watch after that many passes, without waiting between them.
// `defaultServer` is the server tried when the line names none: by default
// none, so that a ror-adadd running on this machine is never used.
inline CtlOutcome runCtl(const QStringList &arguments, int watchPasses = 0,
                         const QUrl &defaultServer = QUrl())
{
    const CtlArguments parsed = CtlArguments::parse(arguments);
    CtlOutcome outcome;
    QTextStream out(&outcome.out);
    QTextStream err(&outcome.err);
    CtlCommand command(parsed, out, err);
    command.setWatchPasses(watchPasses);
    command.setWatchIntervalMs(0);
    command.setDefaultServer(defaultServer);
    outcome.code = command.run();
    outcome.outputs = command.outputs();
    return outcome;
}
