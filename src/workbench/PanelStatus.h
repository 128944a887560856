#pragma once

#include <QString>

#include <functional>

// The panels' way to the status line. A panel reports a failure or a missing
// input as one line; that line goes away once a later panel operation ends
// without an error and without a message of its own, so a fixed mistake
// does not go on showing as if it still stood. An operation ending in the
// error report takes it away too, before the report shows. A line that
// something else put there since (a tab switch, another subsystem) is left
// alone.
class PanelStatus {
public:
    using Show = std::function<void(const QString&)>;
    using Shown = std::function<QString()>;

    PanelStatus(Show show, Shown shown);

    void report(const QString& message);

    // Runs one panel operation inside the general error report.
    void run(const std::function<void()>& operation);

private:
    void clearLeftLine();

    Show m_show;
    Shown m_shown;
    QString m_left;          // the line a panel operation left, if any
    bool m_reported = false; // the running operation reported a line
};
