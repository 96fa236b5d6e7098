#pragma once

#include <QObject>
#include <QString>

class QTabWidget;
class VersionNode;

// Shows the DAC tab of the model the device reports, or neither. The model
// counts from the read that brings it until the connection changes; each tick
// shows what counted at that moment, so a lost device hides both tabs at the
// tick after the loss, and a returning one shows its tab at the tick after
// its read-all.
class DacTabs : public QObject
{
    Q_OBJECT

public:
    // `tabs` holds the DAC tabs at DacTabChoice's places; both start hidden.
    DacTabs(QTabWidget *tabs, VersionNode *model, QObject *parent = nullptr);

    // The model as it counts now; empty while none was read since the
    // connection last changed.
    QString reportedModel() const { return m_reported; }

public slots:
    // Forgets the model until the device reports it again.
    void onConnectionChanged();
    // Shows the tab of the model that counts now, when it changed.
    void onTick();

private:
    QTabWidget *m_tabs;
    QString m_reported;
    QString m_shown;
};
