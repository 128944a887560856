#include "PanelControls.h"

#include "PanelStatus.h"

#include "core/ErrorReport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Room around a button's caption; the style's usual minimum width would
// leave the memos between the buttons too narrow at the default window size.
constexpr int ButtonCaptionMargin = 14;

// As wide as its caption needs in the font it has now: a style that brings a
// larger font widens it instead of cutting the caption.
class CaptionButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

    void fitCaption() { setMaximumWidth(fontMetrics().horizontalAdvance(text()) + ButtonCaptionMargin); }

protected:
    void changeEvent(QEvent* event) override
    {
        QPushButton::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            fitCaption();
    }
};

class FocusEnterFilter : public QObject {
public:
    FocusEnterFilter(QObject* parent, std::function<void()> handler)
        : QObject(parent),
          m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && movedHere(static_cast<QFocusEvent*>(event)->reason()))
            ErrorReport::run(m_handler);
        return QObject::eventFilter(watched, event);
    }

private:
    // The window coming back to the front, or a closed popup, returns the
    // focus to where it was: the user did not enter the control.
    static bool movedHere(Qt::FocusReason reason)
    {
        return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    }

    std::function<void()> m_handler;
};

} // namespace

namespace PanelControls {

QComboBox* selector(QWidget* parent, const char* objectName, const QStringList& entries, const QString& accessibleName)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(objectName));
    box->addItems(entries);
    box->setAccessibleName(accessibleName);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

namespace {
// The placeholder is drawn with the viewport's font, which a look's style
// sheet does not reach: it would keep a large look's size after a smaller
// look is chosen. It follows the memo's own font here.
class Memo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void changeEvent(QEvent* event) override
    {
        QPlainTextEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            viewport()->setFont(font());
    }
};
} // namespace

QPlainTextEdit* memo(QWidget* parent, const char* objectName, const QString& accessibleName)
{
    auto* edit = new Memo(parent);
    edit->setObjectName(QLatin1String(objectName));
    edit->setAccessibleName(accessibleName);
    edit->setPlaceholderText(accessibleName);
    edit->setTabChangesFocus(true);
    return edit;
}

QLineEdit* field(QWidget* parent, const char* objectName, const QString& accessibleName)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    edit->setAccessibleName(accessibleName);
    edit->setPlaceholderText(accessibleName);
    return edit;
}

QPushButton* button(QWidget* parent, const char* objectName, const QString& caption, const QString& accessibleName)
{
    auto* push = new CaptionButton(caption, parent);
    push->setObjectName(QLatin1String(objectName));
    push->setAccessibleName(accessibleName);
    push->fitCaption();
    if (caption != accessibleName)
        push->setToolTip(accessibleName);
    return push;
}

QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The document keeps each line as a block; inside a block every character
// stays as it came (toPlainText() would turn a no-break space into a space
// and U+2028 into a line break, so the engines would see another text).
QString memoText(const QPlainTextEdit* memo)
{
    QString text;
    const QTextDocument* document = memo->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin())
            text += QLatin1String("\r\n");
        text += block.text();
    }
    return text;
}

void setMemoText(QPlainTextEdit* memo, const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    memo->setPlainText(lines);
}

namespace {
constexpr const char* RecalledTextProperty = "cryvaultRecalledText";
} // namespace

void setRecalledFileText(QLineEdit* field, const QString& text)
{
    field->setText(text);
    field->setProperty(RecalledTextProperty, text);
}

bool isRecalledFileText(const QLineEdit* field)
{
    const QVariant recalled = field->property(RecalledTextProperty);
    return recalled.isValid() && recalled.toString() == field->text();
}

void forgetRecalledFileText(QLineEdit* field)
{
    field->setProperty(RecalledTextProperty, QVariant());
}

void onClick(QAbstractButton* button, std::function<void()> handler)
{
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [handler = std::move(handler)] { ErrorReport::run(handler); });
}

void onClick(QAbstractButton* button, PanelStatus& status, std::function<void()> handler)
{
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [&status, handler = std::move(handler)] { status.run(handler); });
}

void onEnter(QWidget* control, std::function<void()> handler)
{
    control->installEventFilter(new FocusEnterFilter(control, std::move(handler)));
}

void markNotYetAvailable(QAbstractButton* button)
{
    button->setEnabled(false);
}

} // namespace PanelControls
