/*
 * Shows one QImage in a QLabel inside the scroll area, either scaled to the viewport or at full
 * size with scroll bars. m_picture holds the source image. showPicture() rebuilds the label's
 * pixmap from it whenever the mode or the area's size changes. setMessage() drops the picture, so
 * message() then reports the label text.
 */
#include "PhotoView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

PhotoView::PhotoView(QWidget* parent)
    : QScrollArea(parent),
      m_label(new QLabel(this))
{
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    // Double clicks on the picture reach the area.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setWidget(m_label);
    setAlignment(Qt::AlignCenter);
    setWidgetResizable(true);
    setFocusPolicy(Qt::StrongFocus);
}

void PhotoView::setPicture(const QImage& picture)
{
    m_picture = picture;
    showPicture();
}

void PhotoView::setMessage(const QString& message)
{
    m_picture = QImage();
    m_label->setPixmap(QPixmap());
    m_label->setText(message);
    setWidgetResizable(true);
}

QString PhotoView::message() const
{
    return m_picture.isNull() ? m_label->text() : QString();
}

void PhotoView::clear()
{
    setMessage(QString());
}

void PhotoView::toggleFit()
{
    m_fitted = !m_fitted;
    showPicture();
}

QSize PhotoView::shownSize() const
{
    const QPixmap shown = m_label->pixmap();
    return shown.isNull() ? QSize() : shown.size();
}

void PhotoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_picture.isNull()) {
        toggleFit();
        event->accept();
        return;
    }
    QScrollArea::mouseDoubleClickEvent(event);
}

void PhotoView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (m_fitted && !m_picture.isNull())
        showPicture();
}

void PhotoView::showPicture()
{
    if (m_picture.isNull())
        return;
    m_label->setText(QString());
    // Fitted mode lets the label track the viewport; original size turns resizing off, so the
    // label keeps the pixmap's size and the scroll bars appear.
    if (m_fitted) {
        setWidgetResizable(true);
        const QSize area = viewport()->size();
        m_label->setPixmap(QPixmap::fromImage(
            m_picture.scaled(area.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } else {
        m_label->setPixmap(QPixmap::fromImage(m_picture));
        setWidgetResizable(false);
        m_label->adjustSize();
    }
}
