// Two windows in one process sharing over loopback: Find, pairing, the five
// kinds of resource with their descriptions, the receiving side's answers,
// saving, and the way back without a second Find.
#include "workbench/EncryptTab.h"
#include "app/MainWindow.h"
#include "core/Notifier.h"
#include "exchange/LanSharePanel.h"
#include "exchange/PackageToolbar.h"
#include "lan/LanSettings.h"
#include "lan/LanShare.h"
#include "lan/ReceiveTemporaries.h"
#include "lan/TetheringManager.h"
#include "workbench/AesPanel.h"
#include "support/TestPictures.h"
#include "support/ScriptedDialogs.h"
#include "support/WidgetLookup.h"
#include "TestPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

using cryvault::testsupport::child;
using cryvault::testsupport::ScriptedDialogs;

constexpr int WaitMs = 20000;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Bytes no line-by-line copy keeps: every byte value, NULs and lone
// carriage returns among them, behind a PDF's first line.
QByteArray binaryDocument(qsizetype size)
{
    QByteArray bytes("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    quint32 x = 2463534242u;
    while (bytes.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes.append(char(x & 0xFF));
    }
    return bytes;
}

// The receiving temporaries in folder, hidden ones included.
QStringList temporariesIn(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (lan::ReceiveTemporaries::isTemporary(name) || name.contains("cryvault-lan"))
            found << name;
    }
    return found;
}

void makeSparseFile(const QString& path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

// One copy of the application in its own start folder, on loopback.
struct Copy {
    // Declared before window so it is destroyed after it: the window shuts down and removes its
    // files before the temporary start folder is deleted.
    std::unique_ptr<QTemporaryDir> root = std::make_unique<QTemporaryDir>();
    std::unique_ptr<MainWindow> window;
    // Filled by the connection made in the constructor. Tests compare its entries with the exact
    // text of each reception, and waitForReceptions counts them.
    QStringList received; // descriptions, in arrival order

    // Copies built with a password other than the default cannot pair with one that keeps it, as
    // aDifferentPasswordIsNamedOnBothSides checks.
    Copy(const QString& user, const QString& password = lan::DefaultPairingPassword)
    {
        window = std::make_unique<MainWindow>(root->path());
        window->state().LOCAL_USER = user;
        window->state().PAIRING_PASSWORD = password;
        // The window is the connection's context, so resetting window drops the connection. The
        // lambda captures this, so the Copy must stay where it was built.
        QObject::connect(window->lanShare(), &lan::LanShare::resourceReceived, window.get(),
                         [this](const lan::ReceivedResource& r) { received.append(r.description); });
    }
    void show()
    {
        // Sharing is expected to be on as soon as the window is shown; every test that finds or
        // sends first calls show.
        window->show();
        QVERIFY(window->lanShare()->enabled());
    }
    MainWindow& w() { return *window; }
    // The profile has the form "CryvaultApp1:Ann 123", a name and up to three digits. Its first 13
    // characters are "CryvaultApp1:", so profile().mid(13) gives "Ann 123", the form the sender's
    // messages use.
    QString profile() const { return window->lanShare()->profileText(); }
    // Reads back the announce port the manager chose, since useLoopback asks for port 0.
    quint16 announcePort() const { return window->lanShare()->manager()->announcePort(); }
    // Tests append file names straight onto this path, e.g. folder() + "song (1).mp3".
    QString folder() const { return window->state().SENDFILE_PATH; }
    QComboBox* peers() { return child<QComboBox>(*window, "CMBUSERS"); }
    LanSharePanel* panel() { return window->lanPanel(); }
    // Sends through the Share tab, as the user does.
    void sendFile(const QString& path)
    {
        panel()->chooseFile(path);
        QTest::mouseClick(child<QPushButton>(*window, "SendBtn"), Qt::LeftButton);
    }
    // Returns true only once at least count descriptions have arrived and the panel has no
    // reception still open. Both must hold, because a description can arrive while a question or
    // save is still pending. QTest::qWait runs the event loop, which lets both windows in this
    // process progress; the wait gives up after WaitMs.
    bool waitForReceptions(int count)
    {
        QElapsedTimer timer;
        timer.start();
        while ((received.size() < count || panel()->pendingReceptions() > 0) && timer.elapsed() < WaitMs)
            QTest::qWait(20);
        return received.size() >= count && panel()->pendingReceptions() == 0;
    }
};

// Every window shares on loopback, finds only the listed announce ports
// and picks free ports.
QList<quint16>& announcePorts()
{
    // A function-local static, so it outlives each test; init clears it so one test's ports never
    // reach the next.
    static QList<quint16> ports;
    return ports;
}

void useLoopback()
{
    // The lambda reads announcePorts() each time it runs, not when it is installed. That is why
    // tests fill the list after starting the copy to be found and before creating the copy that
    // looks.
    MainWindow::setLanSettingsForTesting([](lan::LanSettings& settings) {
        settings.listenAddress = QHostAddress::LocalHost;
        // Port 0 lets the system pick a free port, so copies in one process never collide.
        settings.listenPort = 0;
        settings.announceAddress = QHostAddress::LocalHost;
        settings.announcePort = 0;
        // Keeps Find short: findingNobodySaysSo and findEndsWithWhatItFound wait for the search to
        // end.
        settings.discoveryTimeoutMs = 700;
        settings.announceTargets.clear();
        for (const quint16 port : announcePorts())
            settings.announceTargets.append({QHostAddress::LocalHost, port});
        // With no target listed, one loopback target is still set so the list is never empty.
        if (settings.announceTargets.isEmpty())
            settings.announceTargets.append({QHostAddress::LocalHost, 9}); // nobody there
    });
}

} // namespace

// Each private slot is one test. QtTest calls init before it and cleanup after it, so every test
// starts with fresh dialogs, an empty port list and the default answer Yes.
class LanShareWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controlsAreNamedAndStartDisabled();
    void twoCopiesExchangeEveryKindBothWays();
    void aCancelledSendLeavesNothingAndTheLinkStays();
    void aDifferentPasswordIsNamedOnBothSides();
    void findingNobodySaysSo();
    void aPeersNameIsShownAsPlainText();
    void documentsAndBinariesArriveAsTheFilesTheyAre();
    void aDocumentReachesTheCommandLineListener();
    void aDeclinedItemLeavesNoTemporary();
    void anArrivingFileIsToldToAUserWhoIsElsewhere();
    void theSenderWaitsForTheAnswerAndTheSave();
    void anUnansweredQuestionDeclinesInTime();
    void aNameThatReordersItselfIsShownAndSavedPlain();
    void closingTheWindowDuringTheQuestionLeavesNoTemporary();
    void aCutOffTransferLeavesNoTemporary();
    void temporariesOfAKilledCopyAreRemovedAtStart();
    void findEndsWithWhatItFound();
    void everyDecodablePictureKindIsReadyToSend();

private:
    // The question before a received file is saved, answered by answer
    // (true: Yes) instead of a person.
    void answerWith(std::function<bool(const QString& question)> answer)
    {
        // The answer maps true to choice 0 and false to choice 1, which the receiving side reads
        // as Yes and No.
        m_dialogs->onChoose = [answer = std::move(answer)](const ChoiceRequest& request) {
            return answer(request.text) ? 0 : 1;
        };
    }

    // Texts of every question asked on any receiving side, in order. Tests compare it with the
    // exact wording.
    QStringList m_questions;
    // What the default answerer from init returns. Tests set it to false to decline and back to
    // true afterwards.
    bool m_answer = true;
    // Replaces the application's dialogs. Resetting it, as anUnansweredQuestionDeclinesInTime
    // does, lets the real modal question appear.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void LanShareWindowTest::init()
{
    // Clearing the ports before useLoopback makes a window created before any assignment get only
    // the unanswered loopback target.
    announcePorts().clear();
    useLoopback();
    m_questions.clear();
    m_answer = true;
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // Default answerer: records each question, then gives m_answer.
    answerWith([this](const QString& question) {
        m_questions.append(question);
        return m_answer;
    });
    // Any notice a window raises fails the current test, so every expected outcome has to show up
    // in the status line instead.
    m_dialogs->onTell = [](DialogService::Severity, const QString& message) {
        QFAIL(qPrintable("unexpected notice: " + message));
    };
}

void LanShareWindowTest::cleanup()
{
    // The dialogs go first so no scripted answer outlives its test. The answer timeout and the
    // settings hook are then put back for the next test.
    m_dialogs.reset();
    LanSharePanel::setAnswerTimeoutForTesting(-1);
    MainWindow::setLanSettingsForTesting({});
}

void LanShareWindowTest::controlsAreNamedAndStartDisabled()
{
    // Ann is never shown or paired, so both Send buttons must still be disabled.
    Copy ann("Ann");
    const struct {
        const char* name;
        const char* accessible;
    } controls[] = {{"ShrFindBtn", "Find"},
                    {"CMBUSERS", "Peers"},
                    {"Edit4", "File to Send"},
                    {"SendBtn", "Send"},
                    {"TESendBtn", "Send"},
                    {"Memo3", "Received text"},
                    {"Image4", "Received picture"},
                    {"TSSelectBtn", "Select"},
                    {"TSViewBtn", "View"},
                    {"Edit5", "Receive File"},
                    {"EditPairPassword", "Pairing Password"}};
    // SendBtn and TESendBtn share the accessible name "Send", so the loop checks each by object
    // name.
    for (const auto& control : controls) {
        QWidget* widget = child<QWidget>(ann.w(), control.name);
        QCOMPARE(widget->accessibleName(), QString(control.accessible));
    }
    QVERIFY(!child<QPushButton>(ann.w(), "SendBtn")->isEnabled());
    QVERIFY(!child<QPushButton>(ann.w(), "TESendBtn")->isEnabled());
    // PasswordEchoOnEdit shows the characters only while the field is being edited.
    QCOMPARE(child<QLineEdit>(ann.w(), "EditPairPassword")->echoMode(), QLineEdit::PasswordEchoOnEdit);
}

// Cancel in the middle of a large file: the peer keeps nothing of it, is
// never asked about it, and the next file goes over the same link.
void LanShareWindowTest::aCancelledSendLeavesNothingAndTheLinkStays()
{
    Copy dee("Dee");
    dee.show();
    announcePorts() = {dee.announcePort()};
    Copy ann("Ann");
    ann.show();
    QTest::mouseClick(child<QPushButton>(ann.w(), "ShrFindBtn"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ann.peers()->count(), 1, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(ann.w(), "SendBtn")->isEnabled(), WaitMs);

    const QString big = ann.root->filePath("big.bin");
    {
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 512 << 20 is 536,870,912 bytes. The file is only resized, not written, so it is large
        // enough to cancel mid-way while costing no writing.
        QVERIFY(file.resize(qint64(512) << 20));
    }
    ann.sendFile(big);
    QPushButton* cancel = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((cancel = ann.w().findChild<QPushButton*>("TransferCancel")) != nullptr, WaitMs);
    QCOMPARE(cancel->accessibleName(), QString("Cancel"));
    auto* bar = ann.w().findChild<QProgressBar*>("TransferBar");
    QVERIFY(bar);
    // Cancelling only after progress is above zero makes the cancel land mid-transfer rather than
    // before the first byte.
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, WaitMs);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ann.w().status().contains("cancelled"), WaitMs);
    // After the cancel the status still opens with the "Sending …" text, so it names the file and
    // the peer.
    QVERIFY2(ann.w().status().startsWith("Sending big.bin to Dee"), qPrintable(ann.w().status()));
    QTRY_VERIFY_WITH_TIMEOUT(ann.w().findChild<QPushButton*>("TransferCancel") == nullptr, WaitMs);

    const QString small = ann.root->filePath("small.bin");
    writeFile(small, "after the cancel");
    ann.sendFile(small);
    QVERIFY(dee.waitForReceptions(1));
    // Only the small file arrives, as Media plus its name plus " - Ann"; the cancelled one
    // produced no description.
    QCOMPARE(dee.received, QStringList{"Mediasmall.bin - Ann"});
    // Exactly one question was asked: the cancelled file never reached the receiving user.
    QCOMPARE(m_questions, QStringList{"Do You want to Add this Media or Database File - small.bin just Sent from Ann"});
    QVERIFY(!QFile::exists(dee.folder() + "big.bin"));
    QCOMPARE(readAll(dee.folder() + "small.bin"), QByteArray("after the cancel"));
}

void LanShareWindowTest::twoCopiesExchangeEveryKindBothWays()
{
    Copy dee("Dee");
    dee.show();
    announcePorts() = {dee.announcePort()};
    Copy ann("Ann");
    ann.show();
    // The profile must be "CryvaultApp1:", the user name, a space and one to three digits.
    QVERIFY(QRegularExpression("^CryvaultApp1:Ann \\d{1,3}$").match(ann.profile()).hasMatch());

    // Find on Ann's copy lists Dee and enables both Send buttons.
    QTest::mouseClick(child<QPushButton>(ann.w(), "ShrFindBtn"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ann.peers()->count(), 1, WaitMs);
    QCOMPARE(ann.peers()->itemText(0), dee.profile());
    QCOMPARE(ann.peers()->currentIndex(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(ann.w(), "SendBtn")->isEnabled(), WaitMs);
    QVERIFY(child<QPushButton>(ann.w(), "TESendBtn")->isEnabled());
    // Dee lists Ann without a Find of her own.
    QTRY_COMPARE_WITH_TIMEOUT(dee.peers()->count(), 1, WaitMs);
    QCOMPARE(dee.peers()->itemText(0), ann.profile());
    QVERIFY(child<QPushButton>(dee.w(), "SendBtn")->isEnabled());

    // The Encrypt tab's Send: an AES-encrypted file with its information.
    // Dee already has a file of that name: hers stays, the new one is
    // numbered and her AES panel follows it.
    QVERIFY(QDir().mkpath(dee.folder()));
    writeFile(dee.folder() + "report.pdf.enc", "Dee's own report");
    const QString plain = ann.root->filePath("report.pdf");
    QByteArray plainBytes;
    // The plaintext is deterministic. The largest term, 29999 * 7919 = 237,562,081, stays within
    // int.
    for (int i = 0; i < 30000; ++i)
        plainBytes += QByteArray::number(i * 7919) + ',';
    writeFile(plain, plainBytes);
    EncryptTab* annTab = ann.w().encryptTab();
    annTab->showAlgorithm(Algorithm::AES);
    QWidget* aes = annTab->page(Algorithm::AES);
    child<QComboBox>(*aes, "AECMBMode")->setCurrentIndex(1);
    // A 24-character key; Dee's panel must later show exactly this text.
    child<QLineEdit>(*aes, "AEEdtKey")->setText("0123456789abcdefghijklmn");
    // Called after the mode and key are set and before encrypting, so the engine is set up from
    // the panel's current fields.
    annTab->aesPanel()->SetAESEngine();
    ann.w().engines().AESEncryption1.EncryptFileW(plain.toStdString(), (plain + ".enc").toStdString());
    child<QLineEdit>(*aes, "AEEdit1")->setText(plain);
    child<QLineEdit>(*aes, "AEEdit2")->setText(plain + ".enc");
    QTest::mouseClick(child<QPushButton>(ann.w(), "TESendBtn"), Qt::LeftButton);
    // The Encrypt tab's Send produces two receptions, the encryption information first and the
    // file second.
    QVERIFY(dee.waitForReceptions(2));
    QTRY_COMPARE_WITH_TIMEOUT(ann.w().status(), QString("Encryption Information and Files Successfully Sent."), WaitMs);

    const QString deeEntry = dee.profile();
    // The information is addressed with the receiver's own profile, then "|AES" and CRLF. It ends
    // with the sender's path of the encrypted file.
    QVERIFY(dee.received.at(0).startsWith("Encrp" + deeEntry + "|AES\r\n"));
    QVERIFY(dee.received.at(0).endsWith(plain + ".enc\r\n"));
    QCOMPARE(dee.received.at(1), QString("FEncrreport.pdf.enc - Ann"));
    QCOMPARE(m_questions, QStringList{"Do You want to Accept this File - report.pdf.enc just Sent from Ann"});
    QVERIFY(child<QPlainTextEdit>(dee.w(), "Memo3")->toPlainText().startsWith("AES\n"));
    EncryptTab* deeTab = dee.w().encryptTab();
    QCOMPARE(deeTab->currentAlgorithm(), Algorithm::AES);
    QWidget* deeAes = deeTab->page(Algorithm::AES);
    QCOMPARE(child<QLineEdit>(*deeAes, "AEEdtKey")->text(), QString("0123456789abcdefghijklmn"));
    QCOMPARE(child<QComboBox>(*deeAes, "AECMBMode")->currentIndex(), 1);
    // The number goes before the whole ".pdf.enc", not before ".enc". Dee's existing
    // "report.pdf.enc" keeps its content.
    const QString savedAs = dee.folder() + "report (1).pdf.enc";
    QCOMPARE(child<QLineEdit>(*deeAes, "AEEdit2")->text(), savedAs);
    QCOMPARE(readAll(dee.folder() + "report.pdf.enc"), QByteArray("Dee's own report"));
    QVERIFY2(dee.w().status().startsWith("File report.pdf.enc Received from Device Sent."),
             qPrintable(dee.w().status()));
    deeTab->aesPanel()->SetAESEngine();
    // Decryption with Dee's engine, set up from the received key and mode, returns 0 and restores
    // the exact plaintext.
    QCOMPARE(
        dee.w().engines().AESEncryption1.DecryptFileW(savedAs.toStdString(), (dee.folder() + "out.pdf").toStdString()),
        0);
    QCOMPARE(readAll(dee.folder() + "out.pdf"), plainBytes);

    // The Share tab: a picture goes as PNG, a text as the preview's lines.
    const QString picturePath = ann.root->filePath("cat.jpg");
    QImage cat(40, 30, QImage::Format_RGB32);
    cat.fill(QColor(200, 120, 40));
    QVERIFY(cat.save(picturePath, "JPG"));
    ann.sendFile(picturePath);
    QVERIFY(dee.waitForReceptions(3));
    // A picture's description carries the sender's full path, but the received field shows only
    // "cat.jpg".
    QCOMPARE(dee.received.at(2), "Picture" + deeEntry + "|" + picturePath);
    QCOMPARE(dee.w().status(), QString("Photo Received from Device Sent."));
    QVERIFY(!child<QLabel>(dee.w(), "Image4")->pixmap().isNull());
    QCOMPARE(child<QLineEdit>(dee.w(), "Edit5")->text(), QString("cat.jpg"));

    const QString notesPath = ann.root->filePath("notes.txt");
    writeFile(notesPath, "Dear Dee,\nthe key follows.\n");
    ann.sendFile(notesPath);
    QVERIFY(dee.waitForReceptions(4));
    QCOMPARE(dee.received.at(3), "Text" + deeEntry + "|" + notesPath);
    // The file's trailing newline is gone: the preview's lines are sent, not the file's bytes.
    QCOMPARE(child<QPlainTextEdit>(dee.w(), "Memo3")->toPlainText(), QString("Dear Dee,\nthe key follows."));
    QCOMPARE(dee.w().status(), QString("Text Received from Device Sent."));
    QTRY_COMPARE_WITH_TIMEOUT(ann.w().status(), QString("Text Successfully Sent."), WaitMs);

    // Media: a link planted under the name is neither followed nor replaced.
    const QString outside = dee.root->filePath("outside.mp3");
    writeFile(outside, "precious");
    // A link named song.mp3 in Dee's folder points outside it. The received file must neither be
    // written through the link nor replace it.
    QVERIFY(QFile::link(outside, dee.folder() + "song.mp3"));
    const QString songPath = ann.root->filePath("song.mp3");
    // 3 * 1024 * 1024 + 5 = 3,145,733 bytes, the same size the final status expects through
    // formattedDataSize.
    writeFile(songPath, QByteArray(3 * 1024 * 1024 + 5, 's'));
    m_questions.clear();
    ann.panel()->chooseFile(songPath);
    QTest::mouseClick(child<QPushButton>(ann.w(), "SendBtn"), Qt::LeftButton);
    auto* bar = ann.panel()->findChild<QProgressBar*>("TransferBar");
    QVERIFY(bar);
    // The bar's text reads "Sending song.mp3 to Dee 123 — " with an em dash. It is checked right
    // after the click, before the transfer ends.
    QVERIFY2(bar->format().startsWith("Sending song.mp3 to " + dee.profile().mid(13) + " \u2014 "),
             qPrintable(bar->format()));
    QCOMPARE(bar->accessibleName(), QString("Transfer progress"));
    QVERIFY(dee.waitForReceptions(5));
    QCOMPARE(dee.received.at(4), QString("Mediasong.mp3 - Ann"));
    QCOMPARE(m_questions, QStringList{"Do You want to Add this Media or Database File - song.mp3 just Sent from Ann"});
    // The new file is saved beside the link as "song (1).mp3", and the file the link points to
    // still holds "precious".
    QCOMPARE(readAll(dee.folder() + "song (1).mp3"), QByteArray(3 * 1024 * 1024 + 5, 's'));
    QCOMPARE(readAll(outside), QByteArray("precious"));
    QTRY_COMPARE_WITH_TIMEOUT(ann.w().status(),
                              QString("song.mp3 sent to %1 (%2).")
                                  .arg(dee.profile().mid(13), QLocale().formattedDataSize(3 * 1024 * 1024 + 5)),
                              WaitMs);
    // The bar is removed once the send is done.
    QTRY_VERIFY_WITH_TIMEOUT(ann.panel()->findChildren<QProgressBar*>("TransferBar").isEmpty(), WaitMs);

    // Declining saves nothing and says so.
    m_answer = false;
    // With m_answer false the question returns choice 1, and the item is still counted as a
    // reception.
    const QString archivePath = ann.root->filePath("photos.zip");
    writeFile(archivePath, "zip bytes");
    ann.sendFile(archivePath);
    QVERIFY(dee.waitForReceptions(6));
    QCOMPARE(dee.received.at(5), QString("Mediaphotos.zip - Ann"));
    QCOMPARE(dee.w().status(), QString("Media photos.zip declined: nothing was saved."));
    QVERIFY(!QFileInfo::exists(dee.folder() + "photos.zip"));
    m_answer = true;

    // Dee sends back without pressing Find.
    const QString dogPath = dee.root->filePath("dog.png");
    QImage dog(20, 20, QImage::Format_ARGB32);
    dog.fill(Qt::blue);
    QVERIFY(dog.save(dogPath));
    dee.sendFile(dogPath);
    QVERIFY(ann.waitForReceptions(1));
    QCOMPARE(ann.received.at(0), "Picture" + ann.profile() + "|" + dogPath);
    const QImage shown = child<QLabel>(ann.w(), "Image4")->pixmap().toImage();
    QVERIFY(!shown.isNull());
    // The centre pixel (10, 10) of the 20 by 20 blue picture must still be blue when shown on
    // Ann's side.
    QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::blue));
}

void LanShareWindowTest::aDifferentPasswordIsNamedOnBothSides()
{
    Copy dee("Dee", "9999");
    dee.show();
    announcePorts() = {dee.announcePort()};
    Copy ann("Ann");
    ann.show();
    QTest::mouseClick(child<QPushButton>(ann.w(), "ShrFindBtn"), Qt::LeftButton);
    // Both sides show the same text, naming the loopback address the other copy uses.
    const QString message("The pairing password does not match on 127.0.0.1");
    QTRY_COMPARE_WITH_TIMEOUT(ann.w().status(), message, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(dee.w().status(), message, WaitMs);
    // A copy that fails pairing is listed on neither side.
    QCOMPARE(ann.peers()->count(), 0);
    QCOMPARE(dee.peers()->count(), 0);
}

void LanShareWindowTest::findingNobodySaysSo()
{
    Copy ann("Ann");
    ann.show();
    QTest::mouseClick(child<QPushButton>(ann.w(), "ShrFindBtn"), Qt::LeftButton);
    // With no listed announce port, Find ends on this message and the Send buttons stay disabled.
    QTRY_COMPARE_WITH_TIMEOUT(ann.w().status(), QString("No other Cryvault found on the network"), WaitMs);
    QVERIFY(!child<QPushButton>(ann.w(), "SendBtn")->isEnabled());
    QVERIFY(!child<QPushButton>(ann.w(), "TESendBtn")->isEnabled());
}

void LanShareWindowTest::aPeersNameIsShownAsPlainText()
{
    // A bell and a right-to-left override in the name another copy shows.
    Copy dee(QString("Dee") + QChar(0x07) + QChar(0x202E) + "eeD");
    dee.show();
    announcePorts() = {dee.announcePort()};
    Copy ann("Ann");
    ann.show();
    QTest::mouseClick(child<QPushButton>(ann.w(), "ShrFindBtn"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ann.peers()->count(), 1, WaitMs);
    const QString shown = ann.peers()->itemText(0);
    // Each of the two control characters is shown as U+FFFD in the list, so "eeD" is not drawn
    // reversed.
    QVERIFY2(shown.startsWith(QString("CryvaultApp1:Dee") + QChar::ReplacementCharacter + QChar::ReplacementCharacter
                              + "eeD "),
             qPrintable(shown));
    // What is sent still names the peer exactly as it calls itself.
    QCOMPARE(ann.w().lanShare()->peers().value(0), dee.profile());
}

// Ann and Dee paired, Dee listed on Ann's side; streams arrive in the
// save-files folder, which exists.
#define PAIR(ann, dee)                                                                           \
    do {                                                                                         \
        QVERIFY(QDir().mkpath((dee).folder()));                                                  \
        (dee).show();                                                                            \
        announcePorts() = {(dee).announcePort()};                                                \
        (ann).show();                                                                            \
        QTest::mouseClick(child<QPushButton>((ann).w(), "ShrFindBtn"), Qt::LeftButton);          \
        QTRY_COMPARE_WITH_TIMEOUT((ann).peers()->count(), 1, WaitMs);                            \
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>((ann).w(), "SendBtn")->isEnabled(), WaitMs); \
    } while (false)

// A document, a word-processor file and a binary that only carries a text
// extension are files, not texts: each arrives byte for byte under its name,
// and the sender says what went where.
void LanShareWindowTest::documentsAndBinariesArriveAsTheFilesTheyAre()
{
    // Each file below goes out through the Share tab and must arrive as Media, not Text or
    // Picture.
    Copy dee("Dee");
    Copy ann("Ann");
    PAIR(ann, dee);
    // An 8-byte prefix followed by 5000 generated bytes.
    QByteArray zipLike("PK\x03\x04\x14\x00\x06\x00");
    zipLike += binaryDocument(5000);
    QByteArray logWithNul("started\n");
    // Four NULs and two lone carriage returns, which a copy made line by line would not keep.
    logWithNul += QByteArray(4, '\0') + "\r\rstopped\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"report.pdf", binaryDocument(300 * 1024)},
                 {"letter.docx", zipLike},
                 {"page.html", "<html>\r\n<p>kept as written</p>\n</html>"},
                 {"trace.log", logWithNul}};
    int received = 0;
    for (const auto& file : files) {
        const QString path = ann.root->filePath(file.name);
        writeFile(path, file.bytes);
        ann.panel()->chooseFile(path);
        // The preview shows what goes out: the file's icon, not its lines.
        QVERIFY2(child<QPlainTextEdit>(ann.w(), "Memo2")->toPlainText().isEmpty(), file.name);
        // Cleared per file, so exactly one question is counted for each.
        m_questions.clear();
        QTest::mouseClick(child<QPushButton>(ann.w(), "SendBtn"), Qt::LeftButton);
        QVERIFY(dee.waitForReceptions(++received));
        QCOMPARE(dee.received.last(), QString("Media%1 - Ann").arg(file.name));
        QCOMPARE(m_questions.size(), 1);
        // Byte-for-byte equality, including the CRLF/LF mix in page.html and the NULs in
        // trace.log.
        QCOMPARE(readAll(dee.folder() + file.name), file.bytes);
        QTRY_COMPARE_WITH_TIMEOUT(
            ann.w().status(),
            QString("%1 sent to %2 (%3).")
                .arg(file.name, dee.profile().mid(13), QLocale().formattedDataSize(file.bytes.size())),
            WaitMs);
        QVERIFY2(dee.w().status().startsWith(QString("Media %1 Received").arg(file.name)),
                 qPrintable(dee.w().status()));
    }
    // Once all four are saved, no receiving temporary is left in the folder.
    QVERIFY(temporariesIn(dee.folder()).isEmpty());
}

void LanShareWindowTest::aDocumentReachesTheCommandLineListener()
{
#ifndef Q_OS_UNIX
    QSKIP("the command line is run on Unix only");
#else
    QTemporaryDir saveDir;
    QProcess listener;
    listener.start(
        CRYVAULT_CLI_PATH,
        {"lan", "listen", "--port", "0", "--announce-port", "0", "--save-dir", saveDir.path(), "--count", "1"});
    QVERIFY(listener.waitForStarted(WaitMs));
    QByteArray errors;
    // Standard error is read in pieces until the line naming the discovery port has arrived in
    // full.
    QTRY_VERIFY_WITH_TIMEOUT((errors += listener.readAllStandardError()).contains("discovery port"), WaitMs);
    const auto ports = QRegularExpression("port (\\d+), discovery port (\\d+)").match(QString::fromUtf8(errors));
    QVERIFY(ports.hasMatch());
    // The second captured number is the discovery port. Ann's Find targets only that port.
    announcePorts() = {quint16(ports.captured(2).toUInt())};

    Copy ann("Ann");
    ann.show();
    QTest::mouseClick(child<QPushButton>(ann.w(), "ShrFindBtn"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ann.peers()->count(), 1, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(ann.w(), "SendBtn")->isEnabled(), WaitMs);
    const QByteArray document = binaryDocument(300 * 1024);
    const QString path = ann.root->filePath("report.pdf");
    writeFile(path, document);
    ann.sendFile(path);
    QVERIFY(listener.waitForFinished(WaitMs));
    QCOMPARE(listener.exitCode(), 0);
    const QString saved = QDir(saveDir.path()).filePath("report.pdf");
    // The listener prints one tab-separated line: the kind, the saved path and the byte count.
    QCOMPARE(listener.readAllStandardOutput(), QString("Media\t%1\t%2\n").arg(saved).arg(document.size()).toUtf8());
    QCOMPARE(readAll(saved), document);
#endif
}

void LanShareWindowTest::aDeclinedItemLeavesNoTemporary()
{
    Copy dee("Dee");
    Copy ann("Ann");
    PAIR(ann, dee);
    m_answer = false;
    const QString path = ann.root->filePath("archive.zip");
    // 2 MiB, so the whole stream has come in before it is declined.
    writeFile(path, binaryDocument(2 * 1024 * 1024));
    ann.sendFile(path);
    QVERIFY(dee.waitForReceptions(1));
    QCOMPARE(dee.w().status(), QString("Media archive.zip declined: nothing was saved."));
    QCOMPARE(temporariesIn(dee.folder()), QStringList());
    // No file of any kind, hidden ones included, is left after the decline.
    QCOMPARE(QDir(dee.folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The sender is told what became of it, in the receiver's words.
    QTRY_COMPARE_WITH_TIMEOUT(ann.w().status(),
                              dee.profile().mid(13) + " could not save archive.zip: declined by the receiver", WaitMs);
}

// The sender waits for an answer: a receiving user working in another window
// hears of the file on the desktop, one working in Cryvault does not.
void LanShareWindowTest::anArrivingFileIsToldToAUserWhoIsElsewhere()
{
    // Records each desktop notification as "title: text" instead of showing it.
    struct Recorder : Notifier {
        void notify(const QString& title, const QString& text) override { said << title + ": " + text; }
        QStringList said;
    } recorder;
    Notifications::install(&recorder);
    // Declared after recorder, so the guard uninstalls it before recorder is destroyed, even when
    // a QVERIFY returns early.
    const auto restore = qScopeGuard([] { Notifications::install(nullptr); });
    Copy dee("Dee");
    Copy ann("Ann");
    PAIR(ann, dee);
    m_answer = false;
    // A separate active window stands for the user working elsewhere; waiting until it is active
    // keeps the check from racing the window system.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    const QString path = ann.root->filePath("archive.zip");
    writeFile(path, binaryDocument(64 * 1024));
    ann.sendFile(path);
    QVERIFY(dee.waitForReceptions(1));
    QCOMPARE(recorder.said,
             QStringList{"Cryvault: archive.zip just arrived from Ann: open Cryvault to accept or decline it."});
    // The question was still asked and declined.
    QTRY_VERIFY_WITH_TIMEOUT(ann.w().status().endsWith("declined by the receiver"), WaitMs);

    // With Dee's window active, the second file raises no further notification: recorder.said
    // keeps its single entry.
    dee.w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dee.w()));
    ann.sendFile(path);
    QVERIFY(dee.waitForReceptions(2));
    QCOMPARE(recorder.said.size(), 1);
}

// While the receiving user is asked, the sender waits and says so: it hears
// "sent" only once the answer is given and the file is in place.
void LanShareWindowTest::theSenderWaitsForTheAnswerAndTheSave()
{
    Copy dee("Dee");
    Copy ann("Ann");
    PAIR(ann, dee);
    const QString path = ann.root->filePath("report.pdf");
    // 200 KiB, so the bar reaches 100 before the question is answered.
    const QByteArray document = binaryDocument(200 * 1024);
    writeFile(path, document);
    QString waiting;
    QString statusWhileAsked;
    // The answer is held back while the event loop runs. The answerer polls Ann's bars until one
    // reaches 100 and keeps its text, then waits 200 ms more and records Ann's status.
    answerWith([&](const QString&) {
        QElapsedTimer timer;
        timer.start();
        while (waiting.isEmpty() && timer.elapsed() < WaitMs) {
            for (QProgressBar* bar : ann.w().findChildren<QProgressBar*>("TransferBar")) {
                if (bar->value() == 100)
                    waiting = bar->format();
            }
            QTest::qWait(20);
        }
        QTest::qWait(200);
        statusWhileAsked = ann.w().status();
        return true;
    });
    ann.sendFile(path);
    QVERIFY(dee.waitForReceptions(1));
    QCOMPARE(waiting, "Waiting for " + dee.profile().mid(13) + " to save report.pdf");
    // While Dee is still being asked, Ann's status must not already claim "sent".
    QVERIFY2(!statusWhileAsked.contains("sent"), qPrintable(statusWhileAsked));
    QTRY_COMPARE_WITH_TIMEOUT(
        ann.w().status(),
        QString("report.pdf sent to %1 (%2).").arg(dee.profile().mid(13), QLocale().formattedDataSize(document.size())),
        WaitMs);
    QCOMPARE(readAll(dee.folder() + "report.pdf"), document);
}

// Nobody answers the question on the receiving side: it closes by itself,
// and the sender is told so instead of waiting on.
void LanShareWindowTest::anUnansweredQuestionDeclinesInTime()
{
    Copy dee("Dee");
    Copy ann("Ann");
    PAIR(ann, dee);
    // With no scripted dialogs the real modal question opens and nobody answers it.
    m_dialogs.reset(); // the real question, left unanswered
    // After 500 ms unanswered, the question declines by itself.
    LanSharePanel::setAnswerTimeoutForTesting(500);
    const QString path = ann.root->filePath("report.pdf");
    writeFile(path, binaryDocument(64 * 1024));
    bool asked = false;
    QTimer watch;
    // Polls every 20 ms. Seeing any active modal widget proves the real question appeared before
    // the timeout closed it.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (QApplication::activeModalWidget())
            asked = true;
    });
    watch.start(20);
    ann.sendFile(path);
    QVERIFY(dee.waitForReceptions(1));
    QVERIFY(asked);
    QCOMPARE(dee.w().status(), QString("Media report.pdf declined: nothing was saved."));
    // The sender learns the receiver's reason, the timeout, instead of waiting on.
    QTRY_COMPARE_WITH_TIMEOUT(ann.w().status(),
                              dee.profile().mid(13) + " could not save report.pdf: the receiver did not answer in time",
                              WaitMs);
    QCOMPARE(QDir(dee.folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A name with a right-to-left override ("invoice<RLO>fdp.exe" reads as
// "invoiceexe.pdf") is shown with the override as U+FFFD in the question,
// the received field and the status line, and saved with it as "_".
void LanShareWindowTest::aNameThatReordersItselfIsShownAndSavedPlain()
{
    Copy dee("Dee");
    Copy ann("Ann");
    PAIR(ann, dee);
    // The override sits between "invoice" and "fdp.exe".
    const QString name = QString("invoice") + QChar(0x202E) + "fdp.exe";
    const QString shown = QString("invoice") + QChar::ReplacementCharacter + "fdp.exe";
    const QString path = ann.root->filePath(name);
    writeFile(path, "MZ");
    ann.sendFile(path);
    QVERIFY(dee.waitForReceptions(1));
    QCOMPARE(m_questions.size(), 1);
    QVERIFY2(m_questions.first().contains(shown), qPrintable(m_questions.first()));
    QCOMPARE(child<QLineEdit>(dee.w(), "Edit5")->text(), shown);
    // The override is saved as "_", giving "invoice_fdp.exe".
    const QString saved = dee.folder() + "invoice_fdp.exe";
    QCOMPARE(dee.w().status(), QString("Media %1 Received from Device Sent. Saved as %2").arg(shown, saved));
    QCOMPARE(readAll(saved), QByteArray("MZ"));
    // No character of category Other_Format, which includes U+202E, may remain in the question or
    // in the status.
    for (const QString& text : {m_questions.first(), dee.w().status()}) {
        for (const QChar c : text)
            QVERIFY2(c.category() != QChar::Other_Format, qPrintable(text));
    }
}

// The question about a first file is open; a second one has arrived and
// waits for its turn, a third is half way in, and the window goes: none of
// them stays behind.
void LanShareWindowTest::closingTheWindowDuringTheQuestionLeavesNoTemporary()
{
    Copy dee("Dee");
    Copy ann("Ann");
    PAIR(ann, dee);
    const QString first = ann.root->filePath("first.bin");
    writeFile(first, binaryDocument(64 * 1024));
    const QString second = ann.root->filePath("second.bin");
    writeFile(second, binaryDocument(8 * 1024 * 1024));
    const QString third = ann.root->filePath("third.bin");
    // 4 << 30 is 4,294,967,296 bytes, so the shift needs qint64. The sparse file is still
    // streaming when the window closes.
    makeSparseFile(third, qint64(4) << 30);
    const QString folder = dee.folder();
    bool asked = false;
    answerWith([&](const QString&) {
        asked = true;
        // As long as a person takes to answer: more files stream in.
        ann.sendFile(second);
        QElapsedTimer timer;
        timer.start();
        // The second arrives whole but is not saved while the first is
        // asked about: the sender waits for it and is not told "sent".
        const auto secondWaiting = [&] {
            for (QProgressBar* bar : ann.w().findChildren<QProgressBar*>("TransferBar")) {
                if (bar->format().startsWith("Waiting for") && bar->format().contains("second.bin"))
                    return true;
            }
            return false;
        };
        while (!secondWaiting() && timer.elapsed() < WaitMs)
            QTest::qWait(20);
        ann.sendFile(third);
        // True once third.bin is sending and has reached at least 1 percent.
        const auto thirdUnderWay = [&] {
            for (QProgressBar* bar : ann.w().findChildren<QProgressBar*>("TransferBar")) {
                if (bar->format().startsWith("Sending third.bin") && bar->value() >= 1)
                    return true;
            }
            return false;
        };
        // This wait may run up to twice WaitMs from the same timer start, since it follows the
        // wait for the second file.
        while (!thirdUnderWay() && timer.elapsed() < 2 * WaitMs)
            QTest::qWait(20);
        // QVERIFY returns from the function it is in, and the answerer returns bool. Each check is
        // therefore wrapped in a void lambda. A failure is recorded but does not stop the
        // answerer.
        [&] { QVERIFY(thirdUnderWay()); }();
        [&] { QVERIFY(secondWaiting()); }();
        [&] { QVERIFY2(!ann.w().status().startsWith("second.bin sent"), qPrintable(ann.w().status())); }();
        [&] { QVERIFY(!temporariesIn(folder).isEmpty()); }();
        // Closing Dee's window ends all three receptions while the first question is still open;
        // returning false declines the first file.
        dee.w().close();
        return false;
    });
    ann.sendFile(first);
    QTRY_VERIFY_WITH_TIMEOUT(asked, WaitMs);
    // Catches failures recorded inside the answerer's lambdas, which could not end this test
    // themselves.
    QVERIFY(!QTest::currentTestFailed());
    // Destroying the window completes its shutdown before the folder is checked.
    dee.window.reset();
    QCOMPARE(temporariesIn(folder), QStringList());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The sender goes away in the middle of a file: nothing of it stays.
void LanShareWindowTest::aCutOffTransferLeavesNoTemporary()
{
    Copy dee("Dee");
    Copy ann("Ann");
    PAIR(ann, dee);
    const QString big = ann.root->filePath("big.bin");
    // A 4 GiB sparse file that is still far from done when the sender goes away.
    makeSparseFile(big, qint64(4) << 30);
    ann.sendFile(big);
    QTRY_VERIFY_WITH_TIMEOUT(ann.w().findChild<QProgressBar*>("TransferBar"), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(ann.w().findChild<QProgressBar*>("TransferBar")->value() > 0, WaitMs);
    // Nothing is reported while the file is still in flight.
    QVERIFY(dee.received.isEmpty());
    // Destroying Ann's window breaks the link mid-transfer.
    ann.window.reset();
    // Dee drops Ann from her list once the link is gone. Only then are her files checked.
    QTRY_COMPARE_WITH_TIMEOUT(dee.peers()->count(), 0, WaitMs);
    QCOMPARE(temporariesIn(dee.folder()), QStringList());
    QCOMPARE(QDir(dee.folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The partial file is never reported as received.
    QVERIFY(dee.received.isEmpty());
}

// A copy that was killed cannot clean up: the next start does, leaving alone
// what a copy still running is receiving and everything that is no
// temporary.
void LanShareWindowTest::temporariesOfAKilledCopyAreRemovedAtStart()
{
    Copy dee("Dee");
    QVERIFY(QDir().mkpath(dee.folder()));
    // Names carrying process number 999999999, and names with no number at all, count as left
    // behind by a copy no longer running.
    const QStringList stale{".cryvault-lan-999999999-Ab3dE9", ".cryvault-receiving-999999999-x1y2z3",
                            "cryvault-lan-Q7wErT", ".cryvault-receiving-a1B2c3"};
    // Process 1 is always running.
    const QStringList kept{".cryvault-lan-1-Ab3dE9", "cryvault-lan-notes.txt", "report.pdf", ".cryvault-lan-1-short"};
    // Every file gets the same content, so only its name decides whether it is removed.
    for (const QString& name : stale + kept)
        writeFile(dee.folder() + name, "left behind");
    // Checked before show, so the start is known to meet names isTemporary accepts.
    for (const QString& name : stale)
        QVERIFY2(lan::ReceiveTemporaries::isTemporary(name), qPrintable(name));
    // These two look like temporaries but are not; show must keep them.
    QVERIFY(!lan::ReceiveTemporaries::isTemporary("cryvault-lan-notes.txt"));
    QVERIFY(!lan::ReceiveTemporaries::isTemporary(".cryvault-lan-1-short"));
    // The clean-up happens on show. Afterwards exactly the kept names remain.
    dee.show();
    // Both lists are sorted because entryList's order is not the order they were written in.
    QStringList left = QDir(dee.folder()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected = kept;
    expected.sort();
    QCOMPARE(left, expected);
}

// After Find the line says what was found; a copy that could not be paired
// is named as such, and "Looking for..." never outlasts the search.
void LanShareWindowTest::findEndsWithWhatItFound()
{
    Copy dee("Dee");
    dee.show();
    Copy eve("Eve", "9999");
    eve.show();
    announcePorts() = {dee.announcePort(), eve.announcePort()};
    Copy ann("Ann");
    ann.show();
    QTest::mouseClick(child<QPushButton>(ann.w(), "ShrFindBtn"), Qt::LeftButton);
    // "Looking for …" is set at once, before the event loop runs.
    QCOMPARE(ann.w().status(), QString("Looking for other copies on the network..."));
    const QString found = QString("Found %1.").arg(dee.profile().mid(13));
    QTRY_VERIFY_WITH_TIMEOUT(ann.w().status().startsWith(found), WaitMs);
    // Dee is found and Eve, whose password differs, is named as not paired. Only Dee is listed.
    QCOMPARE(ann.w().status(), found + " Not paired: The pairing password does not match on 127.0.0.1");
    QCOMPARE(ann.peers()->count(), 1);

    // Only Dee: the outcome replaces the last one.
    announcePorts() = {dee.announcePort()};
    Copy bob("Bob");
    bob.show();
    QTest::mouseClick(child<QPushButton>(bob.w(), "ShrFindBtn"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(bob.w().status(), QString("Found %1.").arg(dee.profile().mid(13)), WaitMs);
}

// TIFF and TGA pictures are sent as pictures; a kind nothing here decodes
// says so instead of asking for a picture that was chosen.
void LanShareWindowTest::everyDecodablePictureKindIsReadyToSend()
{
    Copy ann("Ann");
    ann.show();
    QImage scan(24, 16, QImage::Format_RGB32);
    scan.fill(Qt::green);
    const QString tiff = ann.root->filePath("scan.tiff");
    // The save fails when no TIFF image plugin is installed, and the message says so.
    QVERIFY2(scan.save(tiff, "TIFF"), "the TIFF plugin is missing: install qt6-image-formats-plugins");
    const QString tga = ann.root->filePath("sprite.tga");
    writeFile(tga, cryvault::testsupport::tgaPicture(32, 24, Qt::blue));
    const QString psd = ann.root->filePath("layers.psd");
    writeFile(psd, cryvault::testsupport::psdSignature());

    ann.panel()->chooseFile(tiff);
    // Each chosen file replaces the picture. Its size proves it was decoded rather than kept from
    // before.
    QCOMPARE(ann.panel()->picture().size(), QSize(24, 16));
    ann.panel()->chooseFile(tga);
    QCOMPARE(ann.panel()->picture().size(), QSize(32, 24));
    QCOMPARE(ann.panel()->picture().pixelColor(3, 3), QColor(Qt::blue));
    ann.panel()->chooseFile(psd);
    // The PSD signature alone decodes to no picture, and the status names the kind.
    QVERIFY(ann.panel()->picture().isNull());
    QCOMPARE(ann.w().status(), QString("PSD pictures cannot be shown."));
}

// Builds the application object the windows need and runs every private slot in order, with init
// and cleanup around each.
QTEST_MAIN(LanShareWindowTest)
#include "LanShareWindowTest.moc"
