/*
 * A tips window kept above other windows that pages through the tips with TipsPager. Every show
 * starts again at page 1. Next and Back ask the pager first and change the text only when it says
 * so, so after Next on the last page m_shownPage differs from page().
 */
#include "GettingStartedWindow.h"

#include "core/ErrorReport.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
constexpr int DefaultWidth = 440;
constexpr int DefaultHeight = 360;
} // namespace

GettingStartedWindow::GettingStartedWindow(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::WindowStaysOnTopHint),
      m_tip(new QTextBrowser(this)),
      m_back(new QPushButton(tr("Back"), this)),
      m_next(new QPushButton(tr("Next"), this)),
      m_close(new QPushButton(tr("Close"), this))
{
    setObjectName(QStringLiteral("GettingStartedWindow"));
    setWindowTitle(tr("Getting Started"));
    m_tip->setObjectName(QStringLiteral("Memo1"));
    m_tip->setAccessibleName(tr("Tip"));
    m_tip->setOpenLinks(false);

    const std::pair<QPushButton*, const char*> buttons[] = {
        {m_back, "BackBtn"}, {m_next, "NextBtn"}, {m_close, "CloseBtn"}};
    auto* row = new QHBoxLayout;
    for (const auto& [button, name] : buttons) {
        button->setObjectName(QLatin1String(name));
        button->setAccessibleName(button->text());
        row->addWidget(button);
    }
    // The stretch goes after Back and Next, so Close sits alone at the right edge.
    row->insertStretch(2, 1);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_tip, 1);
    column->addLayout(row);
    setTabOrder(m_tip, m_back);
    setTabOrder(m_back, m_next);
    setTabOrder(m_next, m_close);

    // Wraps each click handler so that an exception from it is reported through ErrorReport::run
    // instead of leaving the slot.
    auto guarded = [](auto handler) { return [handler] { ErrorReport::run(handler); }; };
    connect(m_next, &QPushButton::clicked, this, guarded([this] { NextClick(); }));
    connect(m_back, &QPushButton::clicked, this, guarded([this] { BackClick(); }));
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    resize(DefaultWidth, DefaultHeight);
}

void GettingStartedWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_pager.restart();
    showPage(1);
    m_next->setFocus();
}

void GettingStartedWindow::NextClick()
{
    // On page 6 the pager wraps to 1 and returns false, so page 6 stays on screen.
    if (m_pager.next())
        showPage(m_pager.page());
}

void GettingStartedWindow::BackClick()
{
    if (m_pager.back())
        showPage(m_pager.page());
}

void GettingStartedWindow::showPage(int page)
{
    m_shownPage = page;
    m_tip->setHtml(HelpTopics::tipsText(page));
}
