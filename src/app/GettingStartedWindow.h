#pragma once

#include "HelpTopics.h"

#include <QWidget>

class QPushButton;
class QTextBrowser;

// The Getting Started window: six pages of tips, on top of the other
// windows, shown at start-up while "Show Start up Tips" is on.
class GettingStartedWindow : public QWidget {
    Q_OBJECT
public:
    explicit GettingStartedWindow(QWidget* mainWindow);

    int page() const { return m_pager.page(); }
    int shownPage() const { return m_shownPage; }

    void NextClick();
    void BackClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPage(int page);

    TipsPager m_pager;
    int m_shownPage = 0;
    QTextBrowser* m_tip;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_close;
};
