#include "PanelStatus.h"

#include "core/ErrorReport.h"

PanelStatus::PanelStatus(Show show, Shown shown)
    : m_show(std::move(show)),
      m_shown(std::move(shown))
{
}

void PanelStatus::report(const QString& message)
{
    m_reported = true;
    m_left = message;
    m_show(message);
}

void PanelStatus::run(const std::function<void()>& operation)
{
    m_reported = false;
    bool finished = false;
    ErrorReport::run([&] {
        try {
            operation();
        } catch (...) {
            // The report is the newest outcome: the panel's older line goes
            // before it shows, so the two never stand side by side.
            if (!m_reported)
                clearLeftLine();
            throw;
        }
        finished = true;
    });
    if (!finished || m_reported)
        return;
    clearLeftLine();
}

void PanelStatus::clearLeftLine()
{
    if (!m_left.isEmpty() && m_shown() == m_left)
        m_show(QString());
    m_left.clear();
}
