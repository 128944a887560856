#include "ErrorReport.h"

#include <QtDebug>

namespace {
ErrorReport::Sink& testSink()
{
    static ErrorReport::Sink sink;
    return sink;
}

ErrorReport::Sink& presenter()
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
    if (presenter()) {
        presenter()(text);
        return;
    }
    qCritical().noquote() << text;
}

QString ErrorReport::textOf(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

void ErrorReport::setPresenter(Sink sink)
{
    presenter() = std::move(sink);
}

void ErrorReport::setSinkForTesting(Sink sink)
{
    testSink() = std::move(sink);
}
