#pragma once

#include <QString>

#include <exception>
#include <functional>

// The application's general error report: an error that a handler does not
// catch ends that handler and is shown in a modal message box with its text;
// the application then goes on.
class ErrorReport {
public:
    using Sink = std::function<void(const QString& text)>;

    static void show(const QString& text);
    static QString textOf(const std::exception& error);

    // Runs one event handler, reporting whatever escapes it.
    template <typename Handler>
    static void run(Handler&& handler) noexcept
    {
        try {
            handler();
        } catch (const std::exception& error) {
            show(textOf(error));
        } catch (...) {
            show(QStringLiteral("Unknown error"));
        }
    }

    // Tests route reports here instead of into a modal box; an empty sink
    // restores the box.
    static void setSinkForTesting(Sink sink);
};
