#pragma once

#include <QHash>
#include <QHostAddress>

namespace lan {

// Slows down password guessing: after a number of free failed handshakes
// from one address, that address must wait before its next attempt, the
// wait doubling with every further failure. Times are in milliseconds of a
// monotonic clock given by the caller.
class FailureThrottle {
public:
    FailureThrottle(int freeFailures, int firstPenaltyMs, int maxPenaltyMs);

    bool admits(const QHostAddress& address, qint64 nowMs) const;
    void recordFailure(const QHostAddress& address, qint64 nowMs);
    void recordSuccess(const QHostAddress& address);

private:
    struct Record {
        int failures = 0;
        qint64 lastFailureMs = 0;
    };
    static constexpr qsizetype MaxRecords = 4096;

    qint64 penaltyAfter(int failures) const;
    void forgetOldest();

    QHash<QString, Record> m_records;
    int m_freeFailures;
    int m_firstPenaltyMs;
    int m_maxPenaltyMs;
};

} // namespace lan
