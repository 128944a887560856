#pragma once

#include <QApplication>

// The application object. Handlers report their own errors (ErrorReport::run);
// this catches whatever still escapes an event, so that one failing event
// never ends the program.
class CryvaultApplication : public QApplication {
    Q_OBJECT
public:
    CryvaultApplication(int& argc, char** argv);
    ~CryvaultApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
};
