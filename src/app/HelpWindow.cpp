/*
 * Shows one help topic's HTML at a time, with a topic list that Contents shows and hides. Each
 * time the window is shown it picks the topic from the active tab that the callback reports, or
 * from a pending viewer or about request, then selects that topic in the list and shows it.
 * Previous and Next step from the list's selection, not from the topic on screen. A double click
 * on the text makes its font one point larger.
 */
#include "HelpWindow.h"

#include "HelpTopics.h"

#include "core/ErrorReport.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
constexpr int DefaultWidth = 520;
constexpr int DefaultHeight = 560;
} // namespace

HelpWindow::HelpWindow(std::function<int()> activeTab, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window),
      m_activeTab(std::move(activeTab)),
      m_model(new QStringListModel(HelpTopics::titles(), this)),
      m_topics(new QListView(this)),
      m_text(new QTextBrowser(this)),
      m_contents(new QPushButton(tr("Contents"), this)),
      m_previous(new QPushButton(tr("Previous"), this)),
      m_next(new QPushButton(tr("Next"), this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Cryvault Help"));

    m_topics->setObjectName(QStringLiteral("ListBox1"));
    m_topics->setAccessibleName(tr("Topics"));
    m_topics->setModel(m_model);
    m_topics->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list starts hidden; Contents toggles both the list and its own label.
    m_topics->setVisible(false);
    m_text->setObjectName(QStringLiteral("Memo1"));
    m_text->setAccessibleName(tr("Help text"));
    m_text->setOpenLinks(false);
    // Double click grows the text; selecting words that way is not needed here.
    m_text->viewport()->installEventFilter(this);

    const std::pair<QPushButton*, const char*> buttons[] = {
        {m_contents, "ContentsBtn"}, {m_previous, "PreviousBtn"}, {m_next, "NextBtn"}};
    for (const auto& [button, name] : buttons) {
        button->setObjectName(QLatin1String(name));
        button->setAccessibleName(button->text());
    }

    auto* row = new QHBoxLayout;
    row->addWidget(m_previous);
    row->addStretch(1);
    row->addWidget(m_next);
    row->addStretch(1);
    row->addWidget(m_contents);
    auto* body = new QHBoxLayout;
    body->addWidget(m_topics, 1);
    body->addWidget(m_text, 3);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addLayout(body, 1);
    setTabOrder(m_previous, m_next);
    setTabOrder(m_next, m_contents);
    setTabOrder(m_contents, m_topics);
    setTabOrder(m_topics, m_text);

    auto guarded = [](auto handler) { return [handler] { ErrorReport::run(handler); }; };
    connect(m_contents, &QPushButton::clicked, this, guarded([this] { ContentsClick(); }));
    connect(m_next, &QPushButton::clicked, this, guarded([this] { NextClick(); }));
    connect(m_previous, &QPushButton::clicked, this, guarded([this] { PreviousClick(); }));
    // A click and a keyboard activation both show the row's topic; row 0 is topic 1.
    for (auto signal : {&QListView::clicked, &QListView::activated})
        connect(m_topics, signal, this,
                [this](const QModelIndex& index) { ErrorReport::run([&] { showTopic(index.row() + 1); }); });

    // A window with a parent opens at the main window's position.
    if (mainWindow)
        move(mainWindow->pos());
    resize(DefaultWidth, DefaultHeight);
}

int HelpWindow::selectedTopic() const
{
    const QModelIndex current = m_topics->currentIndex();
    // Returns 0 when nothing is selected, otherwise the row plus one.
    return current.isValid() && m_topics->selectionModel()->isSelected(current) ? current.row() + 1 : 0;
}

void HelpWindow::selectTopic(int topic)
{
    // Any topic below 1 clears the selection, which is how Next records that it went past the last
    // topic.
    if (topic < 1) {
        m_topics->selectionModel()->clear();
        return;
    }
    m_topics->setCurrentIndex(m_model->index(topic - 1, 0));
}

void HelpWindow::showTopic(int topic)
{
    const QString text = HelpTopics::topicText(topic);
    // Out-of-range topics give empty text and leave the shown topic as it was.
    if (text.isEmpty())
        return;
    m_shownTopic = topic;
    m_text->clear();
    m_text->setHtml(text);
}

void HelpWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const int topic = HelpTopics::chooseTopic(m_activeTab ? m_activeTab() : 0, m_request == Request::Viewer,
                                              m_request == Request::About);
    // A request lasts for one showing only; the next show follows the active tab again.
    m_request = Request::ActiveTab;
    // The list follows the topic shown, so "Next" and "Previous" step from it.
    selectTopic(topic);
    showTopic(topic);
}

void HelpWindow::ContentsClick()
{
    const bool show = !m_topics->isVisible();
    m_topics->setVisible(show);
    m_contents->setText(show ? tr("No Contents") : tr("Contents"));
    m_contents->setAccessibleName(m_contents->text());
}

void HelpWindow::NextClick()
{
    const int selected = selectedTopic();
    // From topic 7, Next only clears the selection, so the following Next finds 0 and shows topic
    // 1.
    if (selected < HelpTopics::TopicCount) {
        selectTopic(selected + 1);
        showTopic(selected + 1);
    } else {
        selectTopic(0);
    }
}

void HelpWindow::PreviousClick()
{
    const int selected = selectedTopic();
    // With topic 1 or nothing selected, Previous does nothing.
    if (selected > 1) {
        selectTopic(selected - 1);
        showTopic(selected - 1);
    }
}

void HelpWindow::growText()
{
    QFont font = m_text->font();
    font.setPointSizeF(font.pointSizeF() + 1);
    m_text->setFont(font);
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        growText();
        // Returning true consumes the double click, so the browser does not select a word.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
