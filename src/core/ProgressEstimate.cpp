#include "ProgressEstimate.h"

#include <algorithm>
#include <cmath>

void ProgressEstimate::update(qint64 nowMs, qint64 bytesDone, qint64 bytesTotal)
{
    m_total = std::max<qint64>(bytesTotal, 0);
    if (!m_started) {
        m_started = true;
        m_firstMs = m_lastMs = nowMs;
        m_lastDone = m_done = std::max<qint64>(bytesDone, 0);
        return;
    }
    // A report that goes back (the work started over) begins a new count.
    if (bytesDone < m_lastDone || nowMs < m_lastMs) {
        reset();
        update(nowMs, bytesDone, bytesTotal);
        return;
    }
    m_done = bytesDone;
    const qint64 span = nowMs - m_lastMs;
    // Reports in the same millisecond are one report: their bytes count
    // with the next one that takes time.
    if (span == 0 || bytesDone == m_lastDone) {
        if (span > 0 && bytesDone == m_lastDone) {
            // Time without progress slows the rate down as it passes.
            const double weight = 1.0 - std::exp(-double(span) / SmoothingMs);
            m_rate = m_haveRate ? m_rate * (1.0 - weight) : 0.0;
            m_lastMs = nowMs;
        }
        return;
    }
    const double rate = double(bytesDone - m_lastDone) / double(span);
    if (!m_haveRate) {
        m_rate = rate;
        m_haveRate = true;
    } else {
        // Early on the average reaches back only as far as the work does:
        // the whole run so far counts, not a rate from before the start.
        const double weight = 1.0 - std::exp(-double(span) / SmoothingMs);
        const qint64 elapsed = nowMs - m_firstMs;
        const double early = double(span) / double(std::max<qint64>(elapsed, 1));
        const double w = std::max(weight, early);
        m_rate = m_rate * (1.0 - w) + rate * w;
    }
    m_lastMs = nowMs;
    m_lastDone = bytesDone;
    ++m_reports;
}

bool ProgressEstimate::settled() const
{
    return m_haveRate && m_reports >= MinReports && m_lastMs - m_firstMs >= MinElapsedMs;
}

std::optional<double> ProgressEstimate::bytesPerSecond() const
{
    if (!settled())
        return std::nullopt;
    return m_rate * 1000.0;
}

std::optional<qint64> ProgressEstimate::msLeft() const
{
    if (!settled() || m_total <= 0 || m_rate <= 0)
        return std::nullopt;
    const qint64 left = std::max<qint64>(m_total - m_done, 0);
    return qint64(std::ceil(double(left) / m_rate));
}
