#pragma once

#include <QString>

class QWidget;

// A message on the desktop, for news the user would otherwise miss while
// working in another window: a long task that ended, a file that arrived.
// The standard one speaks through the system tray (on Linux the desktop's
// notification service, over D-Bus); tests install their own and read what
// was said.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(const QString& title, const QString& text) = 0;
};

namespace Notifications {

// The notifier in use: the desktop's unless a test installed its own.
Notifier& service();
// Tests put their own notifier in (they keep ownership); nullptr puts the
// desktop's back.
void install(Notifier* notifier);

// Says text when window's top-level window is not the active one (the user
// is elsewhere and would not see the status line); true when it did.
bool tellIfAway(const QWidget* window, const QString& text);

} // namespace Notifications
