#pragma once

#include <QLabel>

// The message line (Label1): asks for 430 pixels beside the clock, which
// takes what is left, yet shrinks with a narrow window instead of widening
// it for a long message. A message longer than the line ends in "…", and
// the full text is its tool tip.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    static constexpr int PreferredWidth = 430;

    explicit StatusLine(QWidget* parent = nullptr);

    void showMessage(const QString& message);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
