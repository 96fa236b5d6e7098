/*
 * Checks WriteQueue as a first-in, first-out queue of ints that stores each index at most once.
 * enqueue emits enqueued on every call, even for a duplicate that is not stored again. dequeue
 * reports failure on an empty queue and leaves its output argument unchanged. clear and remove
 * take an index out of both the order and the duplicate set, so the index can be queued again at
 * the back.
 */
#include "params/writequeue.h"

#include <QSignalSpy>
#include <QtTest>

class TestWriteQueue : public QObject
{
    Q_OBJECT

private slots:
    void keepsEachIndexOnceAndSignalsEveryTime()
    {
        WriteQueue queue;
        QSignalSpy spy(&queue, &WriteQueue::enqueued);
        queue.enqueue(5);
        queue.enqueue(7);
        queue.enqueue(5);
        QCOMPARE(queue.queuedIndices(), (QList<int> {5, 7}));
        // Three signals but only two stored indices: the repeated 5 still signals, keeps its first
        // place and is the payload of the third signal.
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(2).at(0).toInt(), 5);

        int index = -1;
        QVERIFY(queue.dequeue(index));
        QCOMPARE(index, 5);
        QVERIFY(!queue.contains(5));
        // Once taken, the index may be queued again behind the others.
        queue.enqueue(5);
        QCOMPARE(queue.queuedIndices(), (QList<int> {7, 5}));
        QVERIFY(queue.dequeue(index));
        QCOMPARE(index, 7);
        QVERIFY(queue.dequeue(index));
        QCOMPARE(index, 5);
        QVERIFY(queue.isEmpty());
    }

    void dequeueOnEmptyLeavesOutputAlone()
    {
        WriteQueue queue;
        int index = 1234;
        QVERIFY(!queue.dequeue(index));
        // A failed dequeue must not write a value, so the caller's sentinel survives.
        QCOMPARE(index, 1234);
    }

    void clearEmptiesBoth()
    {
        WriteQueue queue;
        queue.enqueue(3);
        queue.enqueue(9);
        queue.clear();
        int index = -7;
        QVERIFY(!queue.dequeue(index));
        QCOMPARE(index, -7);
        // The duplicate set was cleared too: 3 is accepted again.
        queue.enqueue(3);
        QCOMPARE(queue.queuedIndices(), QList<int> {3});
    }

    void removeDropsOneIndex()
    {
        WriteQueue queue;
        queue.enqueue(4);
        queue.enqueue(8);
        queue.enqueue(6);
        queue.remove(8);
        queue.remove(99); // not queued: nothing happens
        QCOMPARE(queue.queuedIndices(), (QList<int> {4, 6}));
        // Removed from the duplicate set too: it queues again, at the end.
        queue.enqueue(8);
        QCOMPARE(queue.queuedIndices(), (QList<int> {4, 6, 8}));
    }
};

QTEST_GUILESS_MAIN(TestWriteQueue)
#include "tst_writequeue.moc"
