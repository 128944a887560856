#pragma once

#include <QWidget>

struct WorkingState;
class OptionsStore;
class QListView;
class QPushButton;
class QStringListModel;

// The Select Style window: the named style files; a click puts one in force
// for every window and remembers it. Shown beside the main window.
class SelectStyleWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int ShownHeight = 582;

    SelectStyleWindow(WorkingState& state, OptionsStore& store, QWidget* mainWindow);

    // Clicking entry index of the list.
    void chooseStyle(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    WorkingState& m_state;
    OptionsStore& m_store;
    QWidget* m_mainWindow;
    QStringListModel* m_model;
    QListView* m_list;
    QPushButton* m_close;
};
