#include "params/writequeue.h"

WriteQueue::WriteQueue(QObject *parent)
    : QObject(parent)
{ }

void WriteQueue::enqueue(int index)
{
    if (!m_queued.contains(index)) {
        m_queue.append(index);
        m_queued.insert(index);
    }
    emit enqueued(index);
}

bool WriteQueue::dequeue(int &index)
{
    if (m_queue.isEmpty())
        return false;
    index = m_queue.takeFirst();
    m_queued.remove(index);
    return true;
}

void WriteQueue::clear()
{
    m_queue.clear();
    m_queued.clear();
}

void WriteQueue::remove(int index)
{
    if (m_queued.remove(index))
        m_queue.removeOne(index);
}
