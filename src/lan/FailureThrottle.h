#pragma once

#include <QHash>
#include <QHostAddress>

namespace lan {

// Slows down password guessing: after a number of free failed handshakes
// from one address, that address must wait before its next attempt, the
// wait doubling with every further failure. Handshakes still running count
// against the free attempts too, so opening many connections at once buys
// no extra guesses: past the free ones, an address gets one handshake at a
// time and one per penalty window. Times are in milliseconds of a monotonic
// clock given by the caller.
class FailureThrottle {
public:
    FailureThrottle(int freeFailures, int firstPenaltyMs, int maxPenaltyMs);

    // Whether a new handshake from address may start now.
    bool admits(const QHostAddress& address, qint64 nowMs) const;
    // An admitted handshake starts; each is ended by exactly one of the two
    // records below.
    void recordStart(const QHostAddress& address);
    void recordFailure(const QHostAddress& address, qint64 nowMs);
    void recordSuccess(const QHostAddress& address);
    // A started handshake that ended neither way (the manager stopped).
    void recordAbandoned(const QHostAddress& address);

private:
    struct Record {
        int failures = 0;
        int inProgress = 0;
        qint64 lastFailureMs = 0;
    };
    static constexpr qsizetype MaxRecords = 4096;

    qint64 penaltyAfter(int failures) const;
    Record& recordOf(const QHostAddress& address);
    void dropIfIdle(const QString& key);
    void forgetOldest();

    QHash<QString, Record> m_records;
    int m_freeFailures;
    int m_firstPenaltyMs;
    int m_maxPenaltyMs;
};

} // namespace lan
