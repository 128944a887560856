#pragma once

#include <QImage>
#include <QScrollArea>

class QLabel;

// The Photos tab's picture area: fitted to the area, or at its original size
// with scroll bars; a double click switches between the two.
class PhotoView : public QScrollArea {
    Q_OBJECT
public:
    explicit PhotoView(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    // Shown instead of a picture, such as why a file could not be read.
    void setMessage(const QString& message);
    void clear();
    // The message shown instead of a picture, empty while a picture shows.
    QString message() const;

    bool isFitted() const { return m_fitted; }
    void toggleFit();
    const QImage& picture() const { return m_picture; }
    // The size the picture is drawn at.
    QSize shownSize() const;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPicture();

    QLabel* m_label;
    QImage m_picture;
    bool m_fitted = true;
};
