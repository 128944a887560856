#pragma once

#include <QString>

#include <exception>
#include <functional>

// The application's general error report: an error that a handler does not
// catch ends that handler and is shown with its text; the application then
// goes on. How it is shown is the application's business (a modal message
// box, installed by the application object), so the rule lives below the
// windows and every subsystem can use it.
class ErrorReport {
public:
    using Sink = std::function<void(const QString& text)>;

    static void show(const QString& text);
    // The text a person reads: the cipher library's errors in the window's
    // own translated words, any other error's own text.
    static QString textOf(const std::exception& error);

    // Runs one event handler, reporting whatever escapes it.
    template<typename Handler>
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

    // The way reports reach the user; without one they go to the debug output.
    static void setPresenter(Sink presenter);

    // Tests route reports here instead of into the presenter; an empty sink
    // restores the presenter.
    static void setSinkForTesting(Sink sink);
};
