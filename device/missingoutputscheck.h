#pragma once

#include <QObject>
#include <QString>
#include <QVector>

class DeviceLink;
class ParamTree;

// Notices a window built for more outputs than the processor has: a read-all
// in which every read of the last outputs was refused or went unanswered
// while the outputs before them answered (a 12-output processor under a
// 16-output window). Says so once per session.
class MissingOutputsCheck : public QObject
{
    Q_OBJECT

public:
    MissingOutputsCheck(DeviceLink *link, const ParamTree *tree, QObject *parent = nullptr);

    // "The processor did not answer for Analog Output 13 to 16: is it the
    // 12-output model?"; outputs are counted from 1.
    static QString text(int firstMissing, int lastMissing, int answeredOutputs);

signals:
    void found(const QString &text);

private:
    void onProgress(int kind, int done, int total);
    void onReadFailed(int paramIndex, int status);
    void onReadAllFinished();

    // Output (from 0) of each parameter of list 0, -1 for the others.
    QVector<int> m_outputOf;
    // Reads per output in a read-all, and those that failed in this one.
    QVector<int> m_reads;
    QVector<int> m_failed;
    bool m_reported = false;
};
