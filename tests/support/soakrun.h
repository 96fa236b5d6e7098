#pragma once

#include <QStringList>
#include <QtGlobal>

// A seeded soak of the request sequencer on a flaky link: random user edits
// while the virtual processor goes silent, answers late, corrupt or
// malformed, refuses writes and drops off the bus. When the faults stop and a
// final read-all has run, every edit must be on the device, or the user must
// have been told it was not written.
struct SoakConfig
{
    quint32 seed = 1;
    int steps = 100;
    int outputs = 8;
    int faultPercent = 30; // share of steps that start with a fault
};

struct SoakResult
{
    int exchanges = 0;
    int edits = 0;
    int faults = 0;
    int reportedFailures = 0; // writeFailed signals
    int hangs = 0; // the sequencer did not come back to idle in time
    qint64 longestBusyMs = 0; // longest stretch without being idle
    qint64 elapsedMs = 0;
    QStringList lost; // edits neither on the device nor reported
    QStringList screenMismatches; // after the final read-all: screen != device
};

SoakResult runSoak(const SoakConfig &config);
