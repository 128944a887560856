#pragma once

#include <QWidget>

class QPushButton;
class QVBoxLayout;

// The Share tab: exchange with other copies on the local network in the
// upper half, the cloud storage browser in the lower half. Each half is
// filled by its own panel; the tab only stacks them.
class ShareTab : public QWidget {
    Q_OBJECT
public:
    explicit ShareTab(QWidget* parent = nullptr);

    // The areas the two panels are put into.
    QWidget* lanArea() const { return m_lanArea; }
    QWidget* cloudArea() const { return m_cloudArea; }
    // The tab's Help; the network panel gives it its place.
    QPushButton* helpButton() const { return m_help; }

private:
    QWidget* m_lanArea;
    QWidget* m_cloudArea;
    QPushButton* m_help;
};
