#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class DeviceLink;
class ParamTree;
class QLabel;
class QProgressBar;
class QToolButton;

// The status bar's account of the device: a failure that stays until the
// user dismisses it, the progress of a read-all or write-all, and whether the
// screen shows what the device holds (edits on their way, no device).
class DeviceStatusPanel : public QWidget
{
    Q_OBJECT

public:
    // What the state label is made from.
    struct State
    {
        bool connected = false;
        bool verified = false; // answered a probe and a whole read-all
        bool passRunning = false; // a read-all or write-all shows its progress
        int writing = 0; // edits on their way
        int unwritten = 0; // edits the device has not taken
        bool lastPassWasRead = false; // nothing was written since the last read-all
    };
    static QString stateText(const State &state);
    // A write of the named parameter failed with the status
    // (DeviceLink::NoAnswer when nothing answered).
    static QString writeFailureText(const QString &parameter, int status);
    // "Reading 234 of 581", "Writing 12 of 506".
    static QString progressText(int kind, int done, int total);

    DeviceStatusPanel(DeviceLink *link, const ParamTree *tree, QWidget *parent = nullptr);

    // What is shown now, for tests; empty when hidden.
    QString stateText() const;
    QString failureText() const;
    QString progressText() const;
    int progressValue() const;

public slots:
    // Shown until dismissed; a later failure replaces it and counts the earlier.
    void showFailure(const QString &text);
    void dismissFailure();

protected:
    void changeEvent(QEvent *event) override;

private:
    QList<QWidget *> parts() const;
    void fixHeight();
    void onWriteFailed(int paramIndex, int status);
    void onProgress(int kind, int done, int total);
    void onPassEnded(bool read);
    void onWritesOnTheirWay(int count);
    void refreshState();

    DeviceLink *m_link;
    const ParamTree *m_tree;
    QLabel *m_failure = nullptr;
    QToolButton *m_dismiss = nullptr;
    QLabel *m_progressLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_state = nullptr;
    QStringList m_failures; // not yet dismissed, oldest first
    State m_shown;
};
