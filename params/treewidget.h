#pragma once

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QTreeWidget>

class PEQSNode;
// Carried in the "peqsNode" property of the equalizer buttons.
Q_DECLARE_OPAQUE_POINTER(PEQSNode *)
Q_DECLARE_METATYPE(PEQSNode *)

// The view of the parameter tree, the hub every node editor is connected to,
// and the queue of parameter indices waiting to be written to the device.
class TreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TreeWidget(QWidget *parent = nullptr);

    // Queues the index once; signals paramEnqueuedForUpdate() in every case.
    void enqueue(int index);
    // Takes the oldest queued index; false (and `index` untouched) when empty.
    bool dequeue(int &index);
    void clearQueue();
    // Drops the index if it is queued: a value just read from the device
    // supersedes an edit that was waiting to be written.
    void removeFromQueue(int index);
    bool isQueued(int index) const { return m_queued.contains(index); }
    // The waiting indices, oldest first.
    QList<int> queuedIndices() const { return m_queue; }

signals:
    void paramEnqueuedForUpdate();
    void presetChanged();
    void xoverButtonClicked(int channelIndex);
    void peqButtonClicked(PEQSNode *node);
    void channelLabelChanged(int channelIndex, const QString &text);

public slots:
    void onWidgetChanged();
    void onCheckboxToggled(bool checked);
    void onDoubleSpinBoxValueChanged(double newValue);
    void onComboBoxChanged(int index);
    void onPEQChanged();
    void onXoverChanged();
    void onPresetChanged(int index);
    void onXoverButtonClicked();
    void onPEQButtonClicked();
    void onChannelLabelChanged(const QString &text);

private:
    // Reads an int dynamic property of the sender; false without a sender or
    // when the property does not convert.
    bool senderIntProperty(const char *name, int &value) const;
    void enqueueSenderParam();

    QList<int> m_queue;
    QSet<int> m_queued;
};
