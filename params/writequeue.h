#pragma once

#include <QList>
#include <QObject>
#include <QSet>

// The parameter indices waiting to be written to the device, oldest first,
// each at most once: a value edited several times while it waits is written
// once, with its latest value.
class WriteQueue : public QObject
{
    Q_OBJECT

public:
    explicit WriteQueue(QObject *parent = nullptr);

    // Queues the index once; signals enqueued() in every case.
    void enqueue(int index);
    // Takes the oldest queued index; false (and `index` untouched) when empty.
    bool dequeue(int &index);
    void clear();
    // Drops the index if it is queued: a value just read from the device
    // supersedes an edit that was waiting to be written.
    void remove(int index);
    bool contains(int index) const { return m_queued.contains(index); }
    bool isEmpty() const { return m_queue.isEmpty(); }
    // The waiting indices, oldest first.
    QList<int> queuedIndices() const { return m_queue; }

signals:
    void enqueued(int index);

private:
    QList<int> m_queue;
    QSet<int> m_queued;
};
