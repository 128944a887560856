#include "FailureThrottle.h"

#include <algorithm>

namespace lan {

FailureThrottle::FailureThrottle(int freeFailures, int firstPenaltyMs, int maxPenaltyMs)
    : m_freeFailures(freeFailures), m_firstPenaltyMs(firstPenaltyMs), m_maxPenaltyMs(maxPenaltyMs)
{
}

qint64 FailureThrottle::penaltyAfter(int failures) const
{
    const int over = failures - m_freeFailures;
    if (over <= 0)
        return 0;
    const int doublings = std::min(over - 1, 30);
    return std::min<qint64>(qint64(m_firstPenaltyMs) << doublings, m_maxPenaltyMs);
}

bool FailureThrottle::admits(const QHostAddress& address, qint64 nowMs) const
{
    const auto record = m_records.constFind(address.toString());
    if (record == m_records.cend())
        return true;
    return nowMs - record->lastFailureMs >= penaltyAfter(record->failures);
}

void FailureThrottle::recordFailure(const QHostAddress& address, qint64 nowMs)
{
    const QString key = address.toString();
    if (!m_records.contains(key) && m_records.size() >= MaxRecords)
        forgetOldest();
    Record& record = m_records[key];
    ++record.failures;
    record.lastFailureMs = nowMs;
}

void FailureThrottle::recordSuccess(const QHostAddress& address)
{
    m_records.remove(address.toString());
}

void FailureThrottle::forgetOldest()
{
    auto oldest = std::min_element(m_records.begin(), m_records.end(),
                                   [](const Record& a, const Record& b) { return a.lastFailureMs < b.lastFailureMs; });
    if (oldest != m_records.end())
        m_records.erase(oldest);
}

} // namespace lan
