#include "PanelStatus.h"

#include "core/ErrorReport.h"

PanelStatus::PanelStatus(Show show, Shown shown)
    : m_show(std::move(show))
    , m_shown(std::move(shown))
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
        operation();
        finished = true;
    });
    if (!finished || m_reported)
        return;
    if (!m_left.isEmpty() && m_shown() == m_left)
        m_show(QString());
    m_left.clear();
}
