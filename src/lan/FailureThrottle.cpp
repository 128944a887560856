/*
 * Counts failed password handshakes per remote address, keyed by the address's text form. The
 * engine asks admits before a handshake, then calls recordStart and later recordFailure,
 * recordSuccess or recordAbandoned. A record that is back to zero failures and nothing in progress
 * is removed. The table is bounded by evicting the idle record with the oldest failure.
 */
#include "FailureThrottle.h"

#include <algorithm>

namespace lan {

FailureThrottle::FailureThrottle(int freeFailures, int firstPenaltyMs, int maxPenaltyMs)
    : m_freeFailures(freeFailures),
      m_firstPenaltyMs(firstPenaltyMs),
      m_maxPenaltyMs(maxPenaltyMs)
{
}

qint64 FailureThrottle::penaltyAfter(int failures) const
{
    const int over = failures - m_freeFailures;
    if (over <= 0)
        return 0;
    // Example with 5 free failures, 1000 ms first and 60000 ms maximum: 6 failures wait 1000 ms, 8
    // wait 4000 ms, and 12 would wait 64000 ms but are capped at 60000. Limiting the shift to 30
    // keeps it far from overflowing 64 bits.
    const int doublings = std::min(over - 1, 30);
    return std::min<qint64>(qint64(m_firstPenaltyMs) << doublings, m_maxPenaltyMs);
}

bool FailureThrottle::admits(const QHostAddress& address, qint64 nowMs) const
{
    const auto record = m_records.constFind(address.toString());
    if (record == m_records.cend())
        return true;
    // Every running handshake may still fail: count it as a failure already.
    if (record->failures + record->inProgress < m_freeFailures)
        return true;
    // Past the free allowance, any running handshake blocks a new one. Example: 3 failures plus 2
    // in progress reach 5, so a third concurrent attempt must wait.
    if (record->inProgress > 0)
        return false;
    return nowMs - record->lastFailureMs >= penaltyAfter(record->failures);
}

FailureThrottle::Record& FailureThrottle::recordOf(const QHostAddress& address)
{
    const QString key = address.toString();
    // Only a new address can grow the table, so eviction is needed only then.
    if (!m_records.contains(key) && m_records.size() >= MaxRecords)
        forgetOldest();
    return m_records[key];
}

void FailureThrottle::recordStart(const QHostAddress& address)
{
    ++recordOf(address).inProgress;
}

void FailureThrottle::recordFailure(const QHostAddress& address, qint64 nowMs)
{
    Record& record = recordOf(address);
    // The max keeps the count at zero if a failure arrives without a matching start.
    record.inProgress = std::max(0, record.inProgress - 1);
    ++record.failures;
    record.lastFailureMs = nowMs;
}

void FailureThrottle::recordSuccess(const QHostAddress& address)
{
    const QString key = address.toString();
    const auto record = m_records.find(key);
    if (record == m_records.end())
        return;
    record->inProgress = std::max(0, record->inProgress - 1);
    record->failures = 0;
    // A record that still has failures is kept, so its penalty outlives a success only until
    // failures is reset here.
    dropIfIdle(key);
}

void FailureThrottle::recordAbandoned(const QHostAddress& address)
{
    const QString key = address.toString();
    const auto record = m_records.find(key);
    if (record == m_records.end())
        return;
    record->inProgress = std::max(0, record->inProgress - 1);
    dropIfIdle(key);
}

void FailureThrottle::dropIfIdle(const QString& key)
{
    const auto record = m_records.constFind(key);
    if (record != m_records.cend() && record->failures == 0 && record->inProgress == 0)
        m_records.remove(key);
}

void FailureThrottle::forgetOldest()
{
    // Addresses with handshakes under way stay: forgetting them would hand
    // out their allowance again.
    auto oldest = m_records.end();
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        if (it->inProgress == 0 && (oldest == m_records.end() || it->lastFailureMs < oldest->lastFailureMs))
            oldest = it;
    }
    if (oldest != m_records.end())
        m_records.erase(oldest);
}

} // namespace lan
