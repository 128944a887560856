#include "app/MainWindow.h"
#include "lan/TerminationSignals.h"
#include "TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#if defined(Q_OS_UNIX)
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

// The window's place as the options file holds it; empty when none is stored.
QSqlRecord storedGeometry(const QString& folder)
{
    QSqlRecord record;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("geometry-probe"));
        db.setDatabaseName(QDir(folder).filePath("Options.cds"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec("SELECT WinLeft, WinTop, WinWidth, WinHeight FROM Options ORDER BY ID LIMIT 1")
                && query.next())
                record = query.record();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("geometry-probe"));
    return record;
}

} // namespace

// A session's end (logout, shutdown) sends SIGTERM: the application closes as
// if its window had been closed, storing the window's place and closing its
// stores, instead of ending on the spot.
class SessionEndTest : public QObject {
    Q_OBJECT
private slots:
    void signalReachesTheEventLoop();
    void sigtermClosesTheApplicationNormally();
};

// In this process: the handler turns the signal into `received` on the event
// loop, and a main window connected to it closes and keeps its geometry.
void SessionEndTest::signalReachesTheEventLoop()
{
#if defined(Q_OS_UNIX)
    QTemporaryDir root;
    lan::TerminationSignals sessionEnd;
    MainWindow window(root.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(500, 540);
    QObject::connect(&sessionEnd, &lan::TerminationSignals::received, &window, &QWidget::close);
    QSignalSpy received(&sessionEnd, &lan::TerminationSignals::received);
    QSignalSpy closed(&window, &MainWindow::closed);
    QCOMPARE(std::raise(SIGTERM), 0);
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(received.count(), 1);
    const QSqlRecord stored = storedGeometry(root.path());
    QCOMPARE(stored.value("WinWidth").toInt(), 500);
    QCOMPARE(stored.value("WinHeight").toInt(), 540);
#else
    QSKIP("No session-end signals on this system.");
#endif
}

// The application itself, as a child process in a start folder of its own.
void SessionEndTest::sigtermClosesTheApplicationNormally()
{
#if defined(Q_OS_UNIX)
    QTemporaryDir root;
    QProcess app;
    app.setWorkingDirectory(root.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(CRYVAULT_APP_PATH), {});
    QVERIFY(app.waitForStarted());
    // The options file is made once the main window is being built, after
    // the handler is in place.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(root.filePath("Options.cds")), 30000);
    QVERIFY(storedGeometry(root.path()).isEmpty());

    QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    const QSqlRecord stored = storedGeometry(root.path());
    QVERIFY(!stored.isEmpty());
    QCOMPARE(stored.value("WinWidth").toInt(), 427);
    QCOMPARE(stored.value("WinHeight").toInt(), 524);
#else
    QSKIP("No session-end signals on this system.");
#endif
}

QTEST_MAIN(SessionEndTest)
#include "SessionEndTest.moc"
