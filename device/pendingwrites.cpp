#include "device/pendingwrites.h"

#include "protocol/protocol.h"
#include "protocol/requests.h"

#include <algorithm>

namespace {
QList<int> sorted(const QSet<int> &set)
{
    QList<int> list = set.values();
    std::sort(list.begin(), list.end());
    return list;
}
} // namespace

PendingWrites::Answer PendingWrites::judge(const QByteArray &response)
{
    if (Requests::isWriteAcknowledged(response))
        return {Outcome::Taken, 0};
    if (response.size() >= 2 && quint8(response.at(0)) == Protocol::CmdWriteParam)
        return {Outcome::Refused, static_cast<signed char>(response.at(1))};
    return {Outcome::Unanswered, NoAnswer};
}

bool PendingWrites::taken(int param)
{
    // Out of both lists, whichever held it.
    const bool wasRetried = m_retry.remove(param);
    const bool wasRefused = m_refused.remove(param);
    return wasRetried || wasRefused;
}

void PendingWrites::refused(int param)
{
    m_retry.remove(param);
    m_refused.insert(param);
}

void PendingWrites::readBack(int param)
{
    if (!m_readBacks.contains(param))
        m_readBacks.append(param);
}

void PendingWrites::unanswered(int param)
{
    m_retry.insert(param);
}

bool PendingWrites::settled(int param)
{
    return m_refused.remove(param);
}

bool PendingWrites::takeReadBack(int *param)
{
    if (m_readBacks.isEmpty())
        return false;
    *param = m_readBacks.takeFirst();
    return true;
}

void PendingWrites::clear()
{
    m_retry.clear();
    m_refused.clear();
    m_readBacks.clear();
}

QList<int> PendingWrites::retries() const
{
    return sorted(m_retry);
}

QList<int> PendingWrites::unwritten(const QList<int> &alsoQueued) const
{
    QSet<int> all = m_retry;
    all.unite(m_refused);
    for (int param : alsoQueued)
        all.insert(param);
    return sorted(all);
}

int PendingWrites::onTheirWay(const QList<int> &alsoQueued) const
{
    QSet<int> all = m_retry;
    for (int param : alsoQueued)
        all.insert(param);
    return all.size();
}
