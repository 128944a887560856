#include "Notifier.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace {

// How long the desktop shows a message; the tray icon that carries it goes
// a little later, so the application does not sit in the tray for good.
constexpr int MessageMs = 10'000;

class TrayNotifier : public Notifier {
public:
    void notify(const QString& title, const QString& text) override
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return;
        if (!m_icon) {
            QIcon icon = QApplication::windowIcon();
            if (icon.isNull())
                icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
            m_icon = new QSystemTrayIcon(icon, qApp);
            m_icon->setToolTip(QStringLiteral("Cryvault"));
            m_hide = new QTimer(m_icon);
            m_hide->setSingleShot(true);
            QObject::connect(m_hide, &QTimer::timeout, m_icon, &QSystemTrayIcon::hide);
        }
        // A message is shown only by an icon that is in the tray.
        m_icon->show();
        m_icon->showMessage(title, text, QSystemTrayIcon::Information, MessageMs);
        m_hide->start(MessageMs + 2'000);
    }

private:
    QSystemTrayIcon* m_icon = nullptr;
    QTimer* m_hide = nullptr;
};

Notifier*& installed()
{
    static Notifier* notifier = nullptr;
    return notifier;
}

} // namespace

namespace Notifications {

Notifier& service()
{
    static TrayNotifier desktop;
    Notifier* current = installed();
    return current ? *current : desktop;
}

void install(Notifier* notifier)
{
    installed() = notifier;
}

bool tellIfAway(const QWidget* window, const QString& text)
{
    if (!window || text.isEmpty())
        return false;
    QWidget* top = window->window();
    if (top->isActiveWindow())
        return false;
    service().notify(QStringLiteral("Cryvault"), text);
    // The task bar asks for attention too, where there is no tray.
    QApplication::alert(top);
    return true;
}

} // namespace Notifications
