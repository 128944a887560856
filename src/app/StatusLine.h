#pragma once

#include <QLabel>

class QTextLayout;

// The message line (Label1): asks for 430 pixels beside the clock, which
// takes what is left, yet shrinks with a narrow window instead of widening
// it for a long message. A message longer than the line wraps (between
// words where it can, anywhere inside a long path) and the line grows in
// height, so every message is read whole.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    static constexpr int PreferredWidth = 430;

    explicit StatusLine(QWidget* parent = nullptr);

    void showMessage(const QString& message);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lays the text out in lines of at most textWidth pixels; returns the height.
    int layOut(QTextLayout& layout, int textWidth) const;
    int textWidthFor(int width) const;
    int neededHeight() const;
};
