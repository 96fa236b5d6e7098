#pragma once

#include "tools/adadctl/ctlarguments.h"
#include "tools/adadctl/ctlcommand.h"
#include "tools/adadctl/ctlmodel.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

// What one ror-adadctl command printed and returned.
struct CtlOutcome
{
    int code = -1;
    QString out;
    QString err;
};

// Runs a command line in process, as the program's main does: parsed
// arguments, a fresh model, the real HID thread and sequencer. `watchPasses`
// ends a watch after that many passes, without waiting between them.
inline CtlOutcome runCtl(const QStringList &arguments, int watchPasses = 0)
{
    const CtlArguments parsed = CtlArguments::parse(arguments);
    CtlOutcome outcome;
    QTextStream out(&outcome.out);
    QTextStream err(&outcome.err);
    CtlModel model(parsed.outputs);
    CtlCommand command(parsed, model, out, err);
    command.setWatchPasses(watchPasses);
    command.setWatchIntervalMs(0);
    outcome.code = command.run();
    return outcome;
}
