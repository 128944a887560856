#pragma once

#include <QWidget>

#include <functional>

class QListView;
class QPushButton;
class QStringListModel;
class QTextBrowser;

// The Help window: one topic at a time, opened at the topic that fits the
// main window's active tab or the viewer or about request that asked.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // activeTab gives the main window's active tab, 0 (Select) to 4 (Options).
    HelpWindow(std::function<int()> activeTab, QWidget* mainWindow);

    // What the next showing opens at: the active tab's topic, the viewers'
    // topic or the about page. A showing answers the request and the next
    // one follows the active tab again.
    enum class Request { ActiveTab, Viewer, About };
    void request(Request request) { m_request = request; }
    Request pendingRequest() const { return m_request; }

    int shownTopic() const { return m_shownTopic; }
    int selectedTopic() const; // 1 to 7, 0 with nothing selected

    void showTopic(int topic);
    void ContentsClick();
    void NextClick();
    void PreviousClick();
    void growText();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectTopic(int topic);

    Request m_request = Request::ActiveTab;
    std::function<int()> m_activeTab;
    QStringListModel* m_model;
    QListView* m_topics;
    QTextBrowser* m_text;
    QPushButton* m_contents;
    QPushButton* m_previous;
    QPushButton* m_next;
    int m_shownTopic = 0;
};
