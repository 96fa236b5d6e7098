#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>

// The writes the device has not taken yet, apart from the edits still in the
// write queue: writes that got no answer (sent again once the device
// answers), and writes it refused (listed until a read shows its value,
// and read back in the order they were refused). Parameters are indices of
// the tree's list of all parameters. A plain value: the sequencer does the
// sending and the signalling.
class PendingWrites
{
public:
    // The status of a write that nothing answered.
    static constexpr int NoAnswer = -1000;

    enum class Outcome { Taken, Refused, Unanswered };
    struct Answer
    {
        Outcome outcome = Outcome::Unanswered;
        int status = NoAnswer; // the device's status byte, signed; NoAnswer without one
    };
    // What a response says about a write.
    static Answer judge(const QByteArray &response);

    // The device took the write: it is no longer pending. Whether it was.
    bool taken(int param);
    // The device refused it: listed until a read brings its value. A
    // refusal is final: it is not sent again.
    void refused(int param);
    // Reads the parameter back once the sequencer is free (each once).
    void readBack(int param);
    // No answer, or a write that waits for a device that has not been
    // verified: sent again once one answers.
    void unanswered(int param);
    // The parameter shows a value the device holds (read, or put back to
    // what it last confirmed): no longer refused. Whether it was.
    bool settled(int param);

    // The oldest parameter to read back, taken off the list; false when none.
    bool takeReadBack(int *param);
    bool hasReadBacks() const { return !m_readBacks.isEmpty(); }
    void clearReadBacks() { m_readBacks.clear(); }
    // Forgets everything (the user chose the device's values).
    void clear();

    // An unanswered write waits to be sent again.
    bool isRetried(int param) const { return m_retry.contains(param); }
    bool isRefused(int param) const { return m_refused.contains(param); }
    // The writes to send again, in parameter order.
    QList<int> retries() const;
    // Every parameter not on the device, with `alsoQueued` added, in order.
    QList<int> unwritten(const QList<int> &alsoQueued = {}) const;
    // The parameters of retries() and `alsoQueued` together (without doubles).
    int onTheirWay(const QList<int> &alsoQueued) const;

private:
    QSet<int> m_retry;
    QSet<int> m_refused;
    QList<int> m_readBacks; // oldest first, each once
};
