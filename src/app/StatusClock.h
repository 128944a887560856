#pragma once

#include <QLabel>

class QTimer;

// The clock beside the status line (Label2): the date and time where they
// fit, else the time alone, renewed every second. It keeps room for the
// time, so the message line wraps instead of cutting the clock.
class StatusClock : public QLabel {
    Q_OBJECT
public:
    explicit StatusClock(QWidget* parent = nullptr);

    // Shows the time now, in the room the clock has now.
    void Timer1Timer();

private:
    QTimer* m_timer;
};
