/*
 * Checks that errors thrown by event handlers reach the user as reports instead of ending the
 * program. init routes each report into m_reports before every test, and cleanup restores the
 * default display afterwards. The tests cover errors thrown inside ErrorReport::run, errors
 * escaping event delivery, and the modal box shown when no sink is set. Cipher library errors must
 * come out in the window's wording.
 */
#include "app/CryvaultApplication.h"
#include "core/ErrorReport.h"

#include "crypto/CryptoError.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// An object whose event handling fails, as a handler with an uncaught error does.
class FailingReceiver : public QObject {
public:
    // Counts only the events that got past the throw, since a QEvent::User event throws before the
    // increment.
    int handled = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw cryvault::ECryptoPack(-19);
        ++handled;
        return QObject::event(e);
    }
};
} // namespace

class ErrorReportTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ErrorReport::setSinkForTesting([this](const QString& t) { m_reports << t; });
    }
    void cleanup()
    {
        ErrorReport::setSinkForTesting({});
        m_reports.clear();
    }

    void handlerErrorsAreReportedAndTheHandlerEnds();
    void errorsEscapingAnEventAreCaughtByTheApplication();
    void theReportIsAModalMessageBox();

private:
    QStringList m_reports;
};

void ErrorReportTest::handlerErrorsAreReportedAndTheHandlerEnds()
{
    QPushButton button("Encrypt");
    int clicks = 0;
    bool ranPastTheError = false;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        // Each click's work is wrapped in run. The first two clicks throw and the third finishes,
        // so clicks reaching 3 shows the button still responds after errors.
        ErrorReport::run([&] {
            ++clicks;
            if (clicks == 1)
                throw cryvault::ECryptoPack(-18);
            if (clicks == 2)
                throw std::runtime_error("disk full");
            ranPastTheError = true;
        });
    });
    button.show();
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 3);
    // The cipher library's error in the window's words; any other error as it says.
    QCOMPARE(
        m_reports,
        (QStringList{"The text is not in the chosen format: choose the format it was encrypted in.", "disk full"}));
    QVERIFY(ranPastTheError);
}

void ErrorReportTest::errorsEscapingAnEventAreCaughtByTheApplication()
{
    FailingReceiver receiver;
    QEvent failing(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &failing);
    QCOMPARE(m_reports, QStringList{"The text is not in the chosen format: choose the format it was encrypted in."});

    // The application goes on delivering events.
    QEvent ordinary(QEvent::Type(QEvent::User + 1));
    QCoreApplication::sendEvent(&receiver, &ordinary);
    // Stays at 1 because the failing User event threw before the count, and only the ordinary
    // event was counted.
    QCOMPARE(receiver.handled, 1);
}

void ErrorReportTest::theReportIsAModalMessageBox()
{
    // With the sink cleared, run shows a real modal box and blocks until it closes. The zero-delay
    // timer fires inside that box's event loop, reads the box's text and accepts it.
    ErrorReport::setSinkForTesting({});
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        shown = box->text();
        box->accept();
    });
    ErrorReport::run([] { throw cryvault::ECryptoPack(-12); });
    QCOMPARE(shown, QString("The random number generator failed: try again."));
    // The library itself keeps its English for the command line.
    QCOMPARE(QString(cryvault::ECryptoPack(-12).what()), QString("error : the generation of random int fails!"));
}

int main(int argc, char** argv)
{
    // The escaping-error test relies on this application type catching what sendEvent lets
    // through.
    CryvaultApplication app(argc, argv);
    ErrorReportTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "ErrorReportTest.moc"
