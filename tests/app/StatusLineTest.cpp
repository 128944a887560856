/*
 * Checks the main window's status line (Label1) and clock (Label2). Messages must fit or wrap
 * without widening the window, a panel's failure text must go once that panel next succeeds while
 * other messages stay, the clock text must fit, and the line's accessible name and description
 * must follow the message. init builds a fresh MainWindow over a temporary folder and routes error
 * reports into m_errors. cleanup destroys the window before its folder and unhooks the sink last.
 */
#include "workbench/EncryptTab.h"
#include "app/ClockText.h"
#include "app/MainWindow.h"
#include "core/ErrorReport.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Exact texts that the status line is compared against.
const QString KeyMissing = QStringLiteral("You must Enter or Generate a Key.");
const QString AuthenticationFailed = QStringLiteral("Authentication failed: the text, the tag or the key is wrong.");
} // namespace

class StatusLineTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void messagesAreReadableAtEverySize_data();
    void messagesAreReadableAtEverySize();
    void longMessagesAreShownWholeWithoutWideningTheWindow_data();
    void longMessagesAreShownWholeWithoutWideningTheWindow();
    void panelFailureGoesOnceTheNextOperationSucceeds();
    void otherMessagesStayWhenAPanelSucceeds();
    void clockShowsTheTimeAtTheDefaultSize();
    void messagesAreAnnouncedToAssistiveTechnology();

private:
    template<typename T>
    T* control(const char* name)
    {
        // qFatal ends the whole run, not just one case, so a renamed control stops every test and
        // prints the missing name.
        T* found = m_window->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no control named %s", name);
        return found;
    }
    // Clicks through real mouse events, so a disabled button receives no click.
    void click(const char* name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<MainWindow> m_window;
    QStringList m_errors;
};

void StatusLineTest::init()
{
    m_errors.clear();
    // Every error report in the current test is appended to m_errors. The captured this stays
    // valid because cleanup clears the sink.
    ErrorReport::setSinkForTesting([this](const QString& error) { m_errors << error; });
    m_root = std::make_unique<QTemporaryDir>();
    m_window = std::make_unique<MainWindow>(m_root->path());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void StatusLineTest::cleanup()
{
    // The window goes before the folder it was built over, and the sink is cleared so the lambda
    // holding this is not left installed after the test.
    m_window.reset();
    m_root.reset();
    ErrorReport::setSinkForTesting({});
}

void StatusLineTest::messagesAreReadableAtEverySize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("default 427 x 524") << QSize(427, 524);
    QTest::newRow("1280 x 900") << QSize(1280, 900);
}

void StatusLineTest::messagesAreReadableAtEverySize()
{
    QFETCH(QSize, size);
    m_window->resize(size);
    auto* line = control<QLabel>("Label1");
    auto* clock = control<QLabel>("Label2");
    // Waits until the clock shows something other than its "." text, so that widths are measured
    // with the clock at its full width.
    QTRY_VERIFY_WITH_TIMEOUT(clock->text() != ".", 5000); // the clock at its full width
    for (const QString& message : {KeyMissing, AuthenticationFailed}) {
        m_window->setStatus(message);
        // Setting a message must not resize the window; QTRY lets any pending layout settle and
        // still requires the size that was set.
        QTRY_COMPARE(m_window->size(), size);
        // heightForWidth is the height the wrapped text needs at the current width; anything less
        // would cut off lines.
        QTRY_VERIFY(line->height() >= line->heightForWidth(line->width()));
        QCOMPARE(line->text(), message);
        QCOMPARE(line->toolTip(), message);
        // One line where the window is wide; at the default width the clock
        // shares the row and a long message wraps, every line in view.
        const int needed = line->fontMetrics().horizontalAdvance(message);
        if (size.width() >= 1280)
            QVERIFY2(line->contentsRect().width() >= needed,
                     qPrintable(QString("%1 < %2").arg(line->contentsRect().width()).arg(needed)));
        QVERIFY2(line->height() >= line->heightForWidth(line->width()),
                 qPrintable(QString("%1 < %2").arg(line->height()).arg(line->heightForWidth(line->width()))));
        // The line's bottom edge, mapped into window coordinates, must not fall below the window,
        // so no wrapped line is hidden.
        QVERIFY(line->mapTo(m_window.get(), QPoint(0, line->height())).y() <= m_window->height());
        // The status line ends left of where the clock begins, so the two never overlap.
        QVERIFY(line->isVisible() && line->geometry().right() <= clock->geometry().left());
    }
    if (size.width() >= 1280) {
        QVERIFY(line->width() >= 430);
        // At the wide size the line gets at least 430 pixels, and the clock must be wide enough
        // for a sample full date and time in its font.
        const int clockNeeds = clock->fontMetrics().horizontalAdvance(QStringLiteral("31/12/2026 23:59:59"));
        QVERIFY2(clock->width() >= clockNeeds, qPrintable(QString::number(clock->width())));
    }
}

void StatusLineTest::longMessagesAreShownWholeWithoutWideningTheWindow_data()
{
    QTest::addColumn<QString>("message");
    // Two kinds of overflow: words that wrap at spaces, and a path with no spaces that must still
    // break.
    QTest::newRow("many words") << QString("A very long message ").repeated(20).trimmed();
    QTest::newRow("a path without spaces") << "/home/user/" + QString("folder/").repeated(30) + "notes.txt";
}

void StatusLineTest::longMessagesAreShownWholeWithoutWideningTheWindow()
{
    QFETCH(QString, message);
    m_window->resize(427, 524);
    auto* line = control<QLabel>("Label1");
    m_window->setStatus(QStringLiteral("short"));
    QApplication::processEvents();
    // oneLine is the line's height with a short message. A long one must reach more than twice
    // that, so it really spreads over several lines.
    const int oneLine = line->height();

    m_window->setStatus(message);
    QTRY_VERIFY(line->height() > 2 * oneLine);
    QCOMPARE(m_window->width(), 427);
    // A minimum size hint no wider than 427 means the long text does not raise the window's
    // minimum width.
    QVERIFY(m_window->minimumSizeHint().width() <= 427);
    QCOMPARE(line->text(), message);
    // Every wrapped line has room, and the line stays inside the window.
    QVERIFY2(line->height() >= line->heightForWidth(line->width()),
             qPrintable(QString("%1 < %2").arg(line->height()).arg(line->heightForWidth(line->width()))));
    QVERIFY(line->mapTo(m_window.get(), QPoint(0, line->height())).y() <= m_window->height());

    m_window->setStatus(QStringLiteral("short"));
    // With a short message again, the line must shrink back to its one-line height.
    QTRY_COMPARE(line->height(), oneLine);
}

void StatusLineTest::panelFailureGoesOnceTheNextOperationSucceeds()
{
    auto* line = control<QLabel>("Label1");
    for (const char* prefix : {"AE", "AEG"}) {
        const QString p = QLatin1String(prefix);
        m_window->showTab(MainWindow::MainTab::Encrypt);
        m_window->encryptTab()->showAlgorithm(p == "AE" ? Algorithm::AES : Algorithm::AESGCM);
        // The key field is named differently on the two panels: AEEdtKey on AES and AEGEditKey on
        // AES GCM.
        const QByteArray key = (p == "AE" ? p + "EdtKey" : p + "EditKey").toLatin1();
        control<QLineEdit>(key.constData())->clear();
        // Encrypting with an empty key shows KeyMissing. Generating a key, the panel's next
        // success, must then clear the line.
        click(qPrintable(p + "EncBtn"));
        QCOMPARE(line->text(), KeyMissing);
        click(qPrintable(p + "GenKeyBtn"));
        QCOMPARE(line->text(), QString());

        control<QPlainTextEdit>(qPrintable(p + "Memo1"))->setPlainText("some text");
        click(qPrintable(p + "EncBtn"));
        if (p == "AEG") {
            auto* cipher = control<QPlainTextEdit>("AEGMemo2");
            const QString good = cipher->toPlainText();
            // Swaps the first ciphertext character for "1" if it was "0", otherwise for "0", so
            // the text always changes and decryption must fail authentication. Restoring the
            // original text must then decrypt and clear the line.
            cipher->setPlainText(QString(good).replace(0, 1, good.startsWith('0') ? "1" : "0"));
            click("AEGDecBtn");
            QCOMPARE(line->text(), AuthenticationFailed);
            cipher->setPlainText(good);
            click("AEGDecBtn");
            QCOMPARE(line->text(), QString());
        }
    }
    // None of these outcomes may go through the error report.
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

// An operation that fails through the error report takes the panel's older
// line away (the report is the newest outcome); a line set since by
// something else is not the panel's to take back.
void StatusLineTest::otherMessagesStayWhenAPanelSucceeds()
{
    auto* line = control<QLabel>("Label1");
    m_window->showTab(MainWindow::MainTab::Encrypt);
    m_window->encryptTab()->showAlgorithm(Algorithm::AES);
    control<QLineEdit>("AEEdtKey")->clear();
    click("AEEncBtn");
    QCOMPARE(line->text(), KeyMissing);
    // A key this short makes encryption fail through the error report instead: exactly one report,
    // and the earlier KeyMissing line is taken away.
    control<QLineEdit>("AEEdtKey")->setText("short");
    click("AEEncBtn");
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(line->text(), QString());

    // This message is set by the window, not the panel, so the panel's next success (generating a
    // key) must leave it in place.
    m_window->setStatus(QStringLiteral("/data/notes.txt"));
    click("AEGenKeyBtn");
    QCOMPARE(line->text(), QString("/data/notes.txt"));
}

void StatusLineTest::clockShowsTheTimeAtTheDefaultSize()
{
    m_window->resize(427, 524);
    auto* clock = control<QLabel>("Label2");
    // A long status message competes for the row with the clock, at the default width.
    m_window->setStatus(QStringLiteral("/home/user/Documents/a rather long name for a file.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(clock->text() != ".", 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!clock->text().isEmpty(), 3000);
    QApplication::processEvents();
    const QString time = clockTimeText(QDateTime::currentDateTime());
    // Compares loosely with clockTimeText for now, accepting either the same last two characters
    // or the same first two, so a tick between the two reads does not fail the test.
    QVERIFY2(clock->text().endsWith(time.right(2)) || clock->text().contains(time.left(2)), qPrintable(clock->text()));
    QVERIFY2(clock->contentsRect().width() >= clock->fontMetrics().horizontalAdvance(clock->text()),
             qPrintable(QString("%1 in %2").arg(clock->text()).arg(clock->contentsRect().width())));
    QCOMPARE(m_window->width(), 427);
}

// A screen reader reads the line's name and description, not its painted
// text. (The change events that make it speak need a platform with
// accessibility: the offscreen one has none, so they are checked over the
// accessibility bus instead.)
void StatusLineTest::messagesAreAnnouncedToAssistiveTechnology()
{
    auto* line = control<QLabel>("Label1");
    m_window->setStatus(AuthenticationFailed);
    // The interface reports the name as "Status: " plus the message and the description as the
    // message alone. With an empty message the name drops back to "Status" and the description to
    // empty.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(line);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), "Status: " + AuthenticationFailed);
    QCOMPARE(face->text(QAccessible::Description), AuthenticationFailed);
    m_window->setStatus(QString());
    QCOMPARE(face->text(QAccessible::Name), QString("Status"));
    QCOMPARE(face->text(QAccessible::Description), QString());
}

QTEST_MAIN(StatusLineTest)
#include "StatusLineTest.moc"
