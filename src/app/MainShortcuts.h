#pragma once

#include <QObject>

#include <vector>

class MainWindow;
class QAction;
enum class Shortcut;

// The main window's keyboard shortcuts, as core/Shortcuts lists them: one
// action each on the window (object names from the table). The panel
// commands act on the Encrypt tab's active panel while that tab is shown,
// by clicking the button they stand for, so a shortcut does exactly what
// the button does, and nothing a disabled button would not.
//
// Text fields of some desktops claim Ctrl+E (end of line) and Ctrl+D
// (delete) for themselves; within this window the shortcuts go first.
class MainShortcuts : public QObject {
    Q_OBJECT
public:
    explicit MainShortcuts(MainWindow& window);
    ~MainShortcuts() override;

    QAction* action(Shortcut which) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The action would do something now.
    bool applies(Shortcut which) const;
    void trigger(Shortcut which);

    MainWindow& m_window;
    std::vector<std::pair<Shortcut, QAction*>> m_actions;
};
