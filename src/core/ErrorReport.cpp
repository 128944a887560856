/*
 * Reports go to the test sink when one is set, otherwise to the installed presenter, otherwise to
 * the debug output. Each sink lives in a function-local static, so it exists from its first use.
 */
#include "ErrorReport.h"

#include "CryptoMessages.h"

#include "crypto/CryptoError.h"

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
    // The test sink wins over the presenter, so a test still catches reports after the application
    // has installed its message box.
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
    // The cipher library speaks English for the command line; the window
    // shows its own, translated words.
    if (const auto* crypto = dynamic_cast<const cryvault::ECryptoPack*>(&error))
        return CryptoMessages::userText(*crypto);
    // what() is read as UTF-8 text.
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
