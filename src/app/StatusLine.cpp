#include "StatusLine.h"

#include <QPainter>
#include <QStyle>

StatusLine::StatusLine(QWidget* parent)
    : QLabel(QStringLiteral("."), parent)
{
    setObjectName(QStringLiteral("Label1"));
    setAccessibleName(tr("Status"));
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void StatusLine::showMessage(const QString& message)
{
    setText(message);
    setToolTip(message);
}

QSize StatusLine::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    hint.setWidth(qMax(hint.width(), PreferredWidth));
    return hint;
}

QSize StatusLine::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void StatusLine::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}
