#include "TaskStrip.h"

#include "core/Action.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {
constexpr int TextMargin = 16;
}

TaskStrip::TaskStrip(QWidget* parent)
    : QWidget(parent),
      m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(tr("Cancel"), this))
{
    m_bar->setObjectName(QStringLiteral("TaskProgress"));
    m_bar->setAccessibleName(tr("Progress"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(true);
    m_cancel->setObjectName(QStringLiteral("TaskCancelBtn"));
    m_cancel->setAccessibleName(tr("Cancel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_action)
            m_action->cancel();
    });
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(false);
    setSizePolicy(policy);
    hide();
}

void TaskStrip::follow(Action* action, int k, int n)
{
    m_action = action;
    m_fileName = action->name();
    m_k = k;
    m_n = n;
    connect(action, &Action::progressChanged, this, [this, action](qint64, qint64, int percent) {
        if (action == m_action)
            show(percent);
    });
    // A batch is one action over all its files: it says which one is under way.
    connect(action, &Action::itemChanged, this, [this, action](int item, int items) {
        if (action != m_action)
            return;
        m_k = item;
        m_n = items;
        show(m_bar->value());
    });
    connect(action, &QObject::destroyed, this, [this, action] {
        if (action == m_action)
            m_action = nullptr;
    });
    show(0);
    m_cancel->setEnabled(true);
    setVisible(true);
    emit runningChanged(true);
}

void TaskStrip::finish()
{
    m_action = nullptr;
    setVisible(false);
    emit runningChanged(false);
}

void TaskStrip::show(int percent)
{
    QString rest = tr(" — %1%").arg(percent);
    if (m_n > 1)
        rest += tr(" — file %1 of %2").arg(m_k).arg(m_n);
    // A long name gives way in its middle, so the figures stay in view on
    // a narrow window.
    const QFontMetrics metrics(m_bar->font());
    const int room = m_bar->width() - metrics.horizontalAdvance(rest) - TextMargin;
    m_bar->setFormat(metrics.elidedText(m_fileName, Qt::ElideMiddle, std::max(room, 0)) + rest);
    m_bar->setToolTip(m_fileName + rest);
    m_bar->setValue(percent);
}

void TaskStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_action)
        show(m_bar->value());
}
