/*
 * Creates one window-level QAction for each entry of the shortcut table and routes each to
 * trigger, which switches tabs, opens help, or clicks the Encrypt tab's matching button. applies
 * decides whether a panel command would act now: only on the Encrypt tab, and only while its
 * button exists and is enabled. An application-wide event filter answers ShortcutOverride for this
 * window's widgets, so a focused field does not consume a key bound to an applicable action. The
 * filter is removed in the destructor while the application object still exists.
 */
#include "MainShortcuts.h"

#include "MainWindow.h"

#include "core/ErrorReport.h"
#include "core/Shortcuts.h"
#include "workbench/EncryptTab.h"
#include "workbench/SelectedFilesList.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// These are the four commands that stand for Encrypt tab buttons. Every other shortcut always
// applies.
bool isPanelCommand(Shortcut which)
{
    return which == Shortcut::EncryptText || which == Shortcut::DecryptText || which == Shortcut::EncryptFile
        || which == Shortcut::DecryptFile;
}

} // namespace

MainShortcuts::MainShortcuts(MainWindow& window)
    : QObject(&window),
      m_window(window)
{
    for (const Shortcuts::Entry& entry : Shortcuts::table()) {
        auto* action = new QAction(&window);
        action->setObjectName(QLatin1String(entry.actionName));
        action->setShortcut(QKeySequence(entry.keys));
        // WindowShortcut makes the keys act anywhere within the main window, not only on the
        // focused widget.
        action->setShortcutContext(Qt::WindowShortcut);
        const Shortcut which = entry.which;
        // which is copied into the outer lambda. The inner lambda captures by reference and lives
        // only for the run call.
        connect(action, &QAction::triggered, this, [this, which] { ErrorReport::run([&] { trigger(which); }); });
        window.addAction(action);
        m_actions.emplace_back(which, action);
    }
    // The filter is installed on the application because ShortcutOverride goes to the focused
    // widget, which may be any child.
    qApp->installEventFilter(this);
}

MainShortcuts::~MainShortcuts()
{
    // qApp is null once the application object is gone, so the filter is removed only while it
    // exists.
    if (qApp)
        qApp->removeEventFilter(this);
}

QAction* MainShortcuts::action(Shortcut which) const
{
    // A linear search over the table's actions; a shortcut missing from the table gives null.
    for (const auto& [entry, candidate] : m_actions) {
        if (entry == which)
            return candidate;
    }
    return nullptr;
}

bool MainShortcuts::applies(Shortcut which) const
{
    if (!isPanelCommand(which))
        return true;
    // On any other tab the panel commands do nothing.
    if (m_window.currentTab() != MainWindow::MainTab::Encrypt)
        return false;
    const QPushButton* button = m_window.encryptTab()->shortcutButton(which);
    return button && button->isEnabled();
}

void MainShortcuts::trigger(Shortcut which)
{
    switch (which) {
    case Shortcut::SelectFiles:
        m_window.showTab(MainWindow::MainTab::Encrypt);
        m_window.encryptTab()->selectedFiles()->selectButton()->click();
        return;
    case Shortcut::Help: m_window.showHelp(); return;
    case Shortcut::Tab1:
    case Shortcut::Tab2:
    case Shortcut::Tab3:
    case Shortcut::Tab4:
    case Shortcut::Tab5:
        // Tab1 to Tab5 map to MainTab values 0 to 4 by their distance from Tab1; for example, Tab3
        // gives 2. This needs Tab1 to Tab5 to be consecutive values.
        m_window.showTab(static_cast<MainWindow::MainTab>(static_cast<int>(which) - static_cast<int>(Shortcut::Tab1)));
        return;
    case Shortcut::EncryptText:
    case Shortcut::DecryptText:
    case Shortcut::EncryptFile:
    case Shortcut::DecryptFile:
        // applies is checked again at trigger time, since the button may have been disabled or the
        // tab changed since the key was matched.
        if (applies(which))
            m_window.encryptTab()->shortcutButton(which)->click();
        return;
    }
}

// A text field asks before a shortcut runs whether it wants the key itself
// (ShortcutOverride). Here the window's shortcut that would act answers
// first, for the fields of this window only; the key then reaches the
// shortcut as on any other control.
bool MainShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    // Fields in other windows, such as the Help window, keep their own keys.
    if (static_cast<QWidget*>(watched)->window() != &m_window)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (const auto& [which, candidate] : m_actions) {
        // A key counts only when an action is enabled, bound to exactly the pressed combination,
        // and applicable now. Otherwise the field keeps the key.
        if (candidate->isEnabled() && candidate->shortcut() == pressed && applies(which)) {
            // Ignoring the override and returning true keeps the field from claiming the key, so
            // Qt goes on to the window's action.
            event->ignore();
            return true;
        }
    }
    return false;
}
