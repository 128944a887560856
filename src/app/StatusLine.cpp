#include "StatusLine.h"

#include <QAccessible>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QtMath>

StatusLine::StatusLine(QWidget* parent)
    : QLabel(QStringLiteral("."), parent)
{
    setObjectName(QStringLiteral("Label1"));
    setAccessibleName(tr("Status"));
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StatusLine::showMessage(const QString& message)
{
    setText(message);
    setToolTip(message);
    // A screen reader reads the line's name, not its painted text: the
    // message goes into the name and the description, whose setters
    // announce a change so that it is spoken without the user looking for
    // it. The same message again is a new outcome too: announced here.
    const QString name = message.isEmpty() ? tr("Status") : tr("Status: %1").arg(message);
    if (name == accessibleName()) {
        QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&nameChanged);
        return;
    }
    setAccessibleName(name);
    setAccessibleDescription(message);
}

int StatusLine::textWidthFor(int width) const
{
    const QMargins margins = contentsMargins();
    return qMax(1, width - margins.left() - margins.right() - 2 * margin());
}

int StatusLine::layOut(QTextLayout& layout, int textWidth) const
{
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(text());
    layout.setFont(font());
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return qMax(qCeil(height), fontMetrics().height());
}

int StatusLine::heightForWidth(int width) const
{
    QTextLayout layout;
    const QMargins margins = contentsMargins();
    return layOut(layout, textWidthFor(width)) + margins.top() + margins.bottom() + 2 * margin();
}

int StatusLine::neededHeight() const
{
    // The height follows the width the line has now; a new width asks the
    // layouts again (resizeEvent), so a wrapped message is never clipped.
    // Until the line is shown its width is a placeholder, and a message set
    // before then would make the window taller than it will need.
    return heightForWidth(isVisible() ? width() : QWIDGETSIZE_MAX);
}

QSize StatusLine::sizeHint() const
{
    return {qMax(QLabel::sizeHint().width(), PreferredWidth), neededHeight()};
}

QSize StatusLine::minimumSizeHint() const
{
    return {0, neededHeight()};
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (heightForWidth(event->size().width()) != heightForWidth(event->oldSize().width()))
        updateGeometry();
}

void StatusLine::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect room = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    QTextLayout layout;
    const int height = layOut(layout, room.width());
    // One line sits centred like the clock beside it; more lines start at the top.
    const int top = height < room.height() ? room.top() + (room.height() - height) / 2 : room.top();
    layout.draw(&painter, QPointF(room.left(), top));
}
