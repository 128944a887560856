#pragma once

#include <QtGlobal>

#include <optional>

// How fast a piece of work goes and how long it has left, from what it has
// reported so far. Fed with (time, bytes done, bytes total); the time is any
// clock in milliseconds, so tests drive it with their own.
//
// The rate is smoothed over the last few seconds (an exponential average
// weighted by the time each report covers), so a pause of the disk or a
// burst of the cache moves the estimate a little, not at once. Until enough
// has been seen there is no estimate: a guess from the first block read says
// more about the cache than about the file.
class ProgressEstimate {
public:
    // The span the rate is averaged over.
    static constexpr qint64 SmoothingMs = 2000;
    // No estimate before this much time and this many advancing reports.
    static constexpr qint64 MinElapsedMs = 300;
    static constexpr int MinReports = 3;

    void reset() { *this = ProgressEstimate(); }
    void update(qint64 nowMs, qint64 bytesDone, qint64 bytesTotal);

    qint64 bytesDone() const { return m_done; }
    qint64 bytesTotal() const { return m_total; }
    // Bytes per second; nothing until enough has been seen.
    std::optional<double> bytesPerSecond() const;
    // Milliseconds left; nothing until enough has been seen or when the
    // size of the work is unknown.
    std::optional<qint64> msLeft() const;

private:
    bool settled() const;

    bool m_started = false;
    qint64 m_firstMs = 0;
    qint64 m_lastMs = 0;
    qint64 m_lastDone = 0;
    qint64 m_done = 0;
    qint64 m_total = 0;
    double m_rate = 0; // bytes per millisecond
    bool m_haveRate = false;
    int m_reports = 0;
};
