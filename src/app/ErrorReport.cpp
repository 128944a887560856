/*
 * Shows an error text in a critical message box over the active window, or hands it to a sink that
 * tests can set instead.
 */
#include "ErrorReport.h"

#include <QApplication>
#include <QMessageBox>

namespace {
// A function-local static, so the sink exists from its first use; an empty sink means the box is
// used.
ErrorReport::Sink& testSink()
{
    static ErrorReport::Sink sink;
    return sink;
}
} // namespace

void ErrorReport::show(const QString& text)
{
    if (testSink()) {
        testSink()(text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
}

QString ErrorReport::textOf(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

void ErrorReport::setSinkForTesting(Sink sink)
{
    testSink() = std::move(sink);
}
