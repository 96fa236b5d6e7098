#pragma once

#include "params/settingscomparison.h"

#include <QObject>

class Node;
class ParamHub;
class ParamTree;
class UndoRecorder;

// A/B listening: two slots, A and B, each a whole setting of the stored
// parameters. "Copy A to B" starts a comparison with B on the device; from
// then on the slot on the device follows every change, and a switch writes
// only the parameters in which A and B differ, as edits, quietest first.
// Another preset on the device ends the comparison: both slots were made of
// the one before.
class AbComparison : public QObject
{
    Q_OBJECT

public:
    enum Slot { A, B };

    AbComparison(ParamTree *tree, ParamHub *hub, QObject *parent = nullptr);

    // A switch is no step of the undo history; its writes are left out of it.
    void setUndoRecorder(UndoRecorder *recorder) { m_undo = recorder; }

    bool isComparing() const { return m_comparing; }
    // The slot whose setting the device has.
    Slot activeSlot() const { return m_active; }
    static QString slotName(Slot slot)
    {
        return slot == A ? QStringLiteral("A") : QStringLiteral("B");
    }
    SettingsSnapshot slotSetting(Slot slot) const { return slot == A ? m_a : m_b; }
    // The parameters in which A and B differ, in parameter order.
    QList<SettingDifference> differences() const;
    int differenceCount() const;
    // "A on the device, 3 differences"; empty while not comparing.
    QString statusText() const;

public slots:
    // Both slots take the device's setting; B is active.
    void copyAToB();
    // Puts the other slot on the device. Nothing happens while not comparing.
    void switchSlot();
    // Ends the comparison with `slot` on the device.
    void makeFinal(Slot slot);
    // Ends the comparison and leaves the device as it is.
    void stop();

signals:
    // The comparison began or ended, the slots switched, or a difference
    // came or went.
    void changed();

private:
    void onValueChanged(Node *node);
    void put(Slot slot);

    ParamTree *m_tree;
    UndoRecorder *m_undo = nullptr;
    QByteArray m_presetBytes;
    SettingsSnapshot m_a;
    SettingsSnapshot m_b;
    Slot m_active = A;
    bool m_comparing = false;
};
