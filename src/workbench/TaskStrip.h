#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;
class Action;

// The strip that shows the running file operation: a progress bar with the
// file's name and percentage (and "file k of n" in a batch) and a Cancel
// button. Hidden while nothing runs.
class TaskStrip : public QWidget {
    Q_OBJECT
public:
    explicit TaskStrip(QWidget* parent = nullptr);

    // Follows action until it ends, under the action's name; k and n count
    // the files of a batch (n = 1 for a single file).
    void follow(Action* action, int k, int n);
    void finish();
    // The strip shows this action's progress now.
    bool follows(const Action* action) const { return action && action == m_action; }
    // An operation is running under the strip. There is one strip, so one
    // operation at a time: a second would take its Cancel from the first.
    bool busy() const { return m_action != nullptr; }

    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void runningChanged(bool running);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show(int percent);

    QProgressBar* m_bar;
    QPushButton* m_cancel;
    Action* m_action = nullptr;
    QString m_fileName;
    int m_k = 1;
    int m_n = 1;
};
