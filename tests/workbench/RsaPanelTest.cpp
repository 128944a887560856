#include "workbench/EncryptTab.h"
#include "app/MainWindow.h"
#include "workbench/SelectedFilesList.h"
#include "core/ErrorReport.h"
#include "crypto/TextForm.h"
#include "history/HistoryStore.h"
#include "history/HistoryTab.h"
#include "workbench/PanelControls.h"
#include "workbench/RsaKeyDialog.h"
#include "workbench/RsaKeyWork.h"
#include "workbench/RsaPanel.h"
#include "workbench/TaskStrip.h"
#include "support/ScriptedDialogs.h"
#include "support/WidgetLookup.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <optional>

namespace {

using cryvault::testsupport::child;
using cryvault::testsupport::ScriptedDialogs;

constexpr int TaskTimeoutMs = 120000;
const QString KeyMissing = QStringLiteral("You must Enter or Generate a Key.");
const QString Verified = QStringLiteral("Verification Complete");
const QString ImportFailed = QStringLiteral("The key cannot be imported: ");

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

struct Run {
    int exitCode = -1;
    QByteArray out;
};

// The openssl tool as the independent judge of key files.
Run openssl(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("openssl"), arguments);
    Run run;
    if (!tool.waitForFinished(TaskTimeoutMs))
        return run;
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.out = tool.readAllStandardOutput();
    return run;
}

// The modulus of a key file in upper-case hexadecimal, as openssl reads it.
QString opensslModulus(const QString& path, const QStringList& extra = {})
{
    const Run run = openssl(QStringList{"rsa", "-in", path, "-noout", "-modulus"} + extra);
    if (run.exitCode != 0)
        return QStringLiteral("<openssl failed>");
    return QString::fromLatin1(run.out.trimmed()).remove(QStringLiteral("Modulus="));
}

// A main window in a start folder of its own with the RSA panel in front;
// dialogs answer through a scripted dialog service.
struct Window {
    QTemporaryDir root;
    QTemporaryDir work;
    MainWindow window{root.path()};
    QStringList errors;
    QString nextFile;
    std::optional<RsaKeyDialog::Answer> nextAnswer;
    int questions = 0;
    ScriptedDialogs dialogs;

    Window()
    {
        ErrorReport::setSinkForTesting([this](const QString& text) { errors << text; });
        dialogs.onOpenFile = [this](const FileDialogRequest&) { return nextFile; };
        dialogs.onSaveFile = [this](const FileDialogRequest&) { return nextFile; };
        dialogs.onExec = [this](QDialog& dialog) {
            ++questions;
            return answerKeyDialog(dialog);
        };
        window.encryptTab()->showAlgorithm(Algorithm::RSA);
    }
    ~Window() { ErrorReport::setSinkForTesting({}); }

    // Fills the key dialog in as the user would: the key to export, then the
    // passphrase in its fields; OK is refused when the dialog refuses it.
    bool answerKeyDialog(QDialog& dialog)
    {
        if (!nextAnswer)
            return false;
        if (auto* privateKey = dialog.findChild<QRadioButton*>(QStringLiteral("RDPRIVATEKEY")))
            privateKey->setChecked(nextAnswer->privateKey);
        if (auto* publicKey = dialog.findChild<QRadioButton*>(QStringLiteral("RDPUBLICKEY")))
            publicKey->setChecked(!nextAnswer->privateKey);
        for (const char* name : {"KeyPassphrase", "ConfirmKeyPassphrase"}) {
            if (auto* field = dialog.findChild<QLineEdit*>(QLatin1String(name)))
                field->setText(nextAnswer->passphrase);
        }
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }

    RsaPanel* panel() { return window.encryptTab()->rsaPanel(); }
    QLineEdit* field(const char* name) { return child<QLineEdit>(window, name); }
    QPlainTextEdit* memo(const char* name) { return child<QPlainTextEdit>(window, name); }
    QComboBox* selector(const char* name) { return child<QComboBox>(window, name); }
    QString text(const char* name) { return PanelControls::memoText(memo(name)); }
    void setText(const char* name, const QString& text) { PanelControls::setMemoText(memo(name), text); }
    QString status() { return child<QLabel>(window, "Label1")->text(); }
    QString path(const QString& name) const { return work.filePath(name); }
    int records() const { return window.historyTab()->store().count(); }
    QStringList keys()
    {
        return {field("RSAEditKey1")->text(), field("RSAEditKey2")->text(), field("RSAEditKey3")->text()};
    }
    void setKeys(const QStringList& texts)
    {
        field("RSAEditKey1")->setText(texts.at(0));
        field("RSAEditKey2")->setText(texts.at(1));
        field("RSAEditKey3")->setText(texts.at(2));
    }

    void click(const char* button) { child<QPushButton>(window, button)->click(); }
    // Presses a key button and waits until its task ended.
    void press(const char* button)
    {
        click(button);
        QTRY_VERIFY_WITH_TIMEOUT(!panel()->keyTaskRunning(), TaskTimeoutMs);
    }
    void importFile(const QString& file, std::optional<QString> passphrase = std::nullopt)
    {
        nextFile = file;
        nextAnswer.reset();
        if (passphrase)
            nextAnswer = RsaKeyDialog::Answer{true, *passphrase};
        press("RSAImportKeyBtn");
    }
    void exportFile(const QString& file, bool privateKey, const QString& passphrase = {})
    {
        nextFile = file;
        nextAnswer = RsaKeyDialog::Answer{privateKey, passphrase};
        press("RSAExportKeyBtn");
    }
};

// One 2048-bit key for the tests that only need some key, in hexa and the
// standard byte order, as the key fields show it.
const QStringList& sharedKey()
{
    static const QStringList texts = [] {
        const RsaKeyWork::SharedKeyTexts keys =
            RsaKeyWork::generate(cryvault::TRSAKeyLength::kl2048, cryvault::TConvertType::hexa);
        return QStringList{QString::fromStdU16String(keys->modulus), QString::fromStdU16String(keys->privateExponent),
                           QString::fromStdU16String(keys->publicExponent)};
    }();
    return texts;
}

// A hexa key text in another encoding, computed from its bytes without the
// panel's converter.
QString encodedAs(const QString& hexa, cryvault::TConvertType form)
{
    const cryvault::ByteBuffer bytes = cryvault::textform::decode(cryvault::TConvertType::hexa, hexa.toStdU16String());
    return QString::fromStdU16String(cryvault::textform::encode(form, bytes.bytes()));
}

const cryvault::TConvertType FormAt[] = {cryvault::TConvertType::hexa, cryvault::TConvertType::base64,
                                         cryvault::TConvertType::base64url, cryvault::TConvertType::base32};

} // namespace

class RsaPanelTest : public QObject {
    Q_OBJECT
private slots:
    void generatesAKeyPairOffTheWindowThread();
    void windowAnswersDuringA4096BitGeneration();
    void cancelFreesThePanelAtOnce();
    void cancelledExportLeavesTheOlderFile();
    void anotherOperationTakesTheStripOver();
    void formatChangeRewritesTheKeyFields();
    void formatChangeStopsAtAnInvalidField();
    void textOperationsInEachFormat_data();
    void textOperationsInEachFormat();
    void missingKeysAreReported();
    void savesTheSignatureWithARecord();
    void importAndExportWithOpenssl_data();
    void importAndExportWithOpenssl();
    void encryptedKeysNeedTheirPassphrase();
    void importsACertificateAsAPublicKey();
    void refusedKeyFiles_data();
    void refusedKeyFiles();
};

void RsaPanelTest::generatesAKeyPairOffTheWindowThread()
{
    Window w;
    w.selector("RSACMBFormt")->setCurrentIndex(0);
    w.click("RSAGenKeyBtn");
    // The click returns at once with the waiting message; the panel's
    // actions wait for the key.
    QVERIFY(w.panel()->keyTaskRunning());
    QCOMPARE(w.status(), QStringLiteral("Generating Keys. Please Wait, this may take a few minutes."));
    QVERIFY(!child<QPushButton>(w.window, "RSAEncBtn")->isEnabled());
    QVERIFY(!child<QPushButton>(w.window, "RSAGenKeyBtn")->isEnabled());
    QVERIFY(!w.window.encryptTab()->taskStrip()->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(!w.panel()->keyTaskRunning(), TaskTimeoutMs);

    QCOMPARE(w.errors, QStringList());
    QCOMPARE(w.status(), QStringLiteral("Generating Keys Finished."));
    const QStringList keys = w.keys();
    QCOMPARE(keys.at(0).size(), 512);
    QCOMPARE(keys.at(1).size(), 512);
    QCOMPARE(keys.at(2).size(), 64);
    QVERIFY2(keys.at(0).at(0) >= QLatin1Char('8'), qPrintable(keys.at(0))); // exactly 2048 bits
    QVERIFY(child<QPushButton>(w.window, "RSAEncBtn")->isEnabled());
    QVERIFY(w.window.encryptTab()->taskStrip()->isHidden());

    // A second pair is another pair.
    w.press("RSAGenKeyBtn");
    QVERIFY(w.keys().at(0) != keys.at(0));
}

void RsaPanelTest::windowAnswersDuringA4096BitGeneration()
{
    Window w;
    w.selector("RSACMBKEYLEN")->setCurrentIndex(2);
    int ticks = 0;
    int ticksWhileRunning = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (w.panel()->keyTaskRunning())
            ++ticksWhileRunning;
    });
    timer.start(5);
    w.click("RSAGenKeyBtn");
    QTRY_VERIFY_WITH_TIMEOUT(!w.panel()->keyTaskRunning(), TaskTimeoutMs);
    QCOMPARE(w.errors, QStringList());
    QCOMPARE(w.keys().at(0).size(), 1024);
    QCOMPARE(w.keys().at(1).size(), 1024);
    qInfo("timer ticks during the generation: %d", ticksWhileRunning);
    QVERIFY2(ticksWhileRunning >= 3, qPrintable(QString::number(ticksWhileRunning)));
}

void RsaPanelTest::cancelFreesThePanelAtOnce()
{
    Window w;
    w.selector("RSACMBKEYLEN")->setCurrentIndex(2);
    w.setKeys({"aa", "bb", "cc"});
    w.click("RSAGenKeyBtn");
    QVERIFY(w.panel()->keyTaskRunning());
    child<QPushButton>(w.window, "TaskCancelBtn")->click();
    // Free at once, without waiting for the generation.
    QVERIFY(!w.panel()->keyTaskRunning());
    QCOMPARE(w.status(), QStringLiteral("Cancelled."));
    QVERIFY(child<QPushButton>(w.window, "RSAGenKeyBtn")->isEnabled());
    QVERIFY(w.window.encryptTab()->taskStrip()->isHidden());
    // The abandoned generation ends some time later and its key goes nowhere.
    QTRY_VERIFY_WITH_TIMEOUT(w.panel()->findChildren<Task*>().isEmpty(), TaskTimeoutMs);
    QCOMPARE(w.keys(), QStringList({"aa", "bb", "cc"}));
    QCOMPARE(w.status(), QStringLiteral("Cancelled."));
    QCOMPARE(w.errors, QStringList());
}

void RsaPanelTest::cancelledExportLeavesTheOlderFile()
{
    Window w;
    w.setKeys(sharedKey());
    const QString target = w.path("key.pem");
    writeFile(target, "older file");
    w.nextFile = target;
    w.nextAnswer = RsaKeyDialog::Answer{true, QStringLiteral("slow to derive")};
    w.click("RSAExportKeyBtn");
    QVERIFY(w.panel()->keyTaskRunning());
    child<QPushButton>(w.window, "TaskCancelBtn")->click();
    QVERIFY(!w.panel()->keyTaskRunning());
    QTRY_VERIFY_WITH_TIMEOUT(w.panel()->findChildren<Task*>().isEmpty(), TaskTimeoutMs);
    QCOMPARE(readFile(target), QByteArray("older file"));
    QCOMPARE(QDir(w.work.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"key.pem"}));
    QCOMPARE(w.status(), QStringLiteral("Cancelled."));

    // Without a cancel the same export replaces it.
    w.press("RSAExportKeyBtn");
    QVERIFY(readFile(target).startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----\n"));
}

// A file operation of another panel that starts meanwhile owns the strip:
// its Cancel does not stop the key generation, and the generation's end does
// not hide the strip under it.
void RsaPanelTest::anotherOperationTakesTheStripOver()
{
    Window w;
    TaskStrip* strip = w.window.encryptTab()->taskStrip();
    w.click("RSAGenKeyBtn");
    QVERIFY(w.panel()->keyTaskRunning());
    auto* other = new WorkAction(
        QStringLiteral("other file"),
        [](TaskControl& control) {
            while (!control.isCancelled())
                QThread::msleep(5);
            control.throwIfCancelled();
            return QVariant();
        },
        &w.window);
    QSignalSpy cancelled(other, &Action::cancelled);
    strip->follow(other, 1, 1);
    QCOMPARE(strip->bar()->maximum(), 100); // shows the other operation's percentage
    other->start();
    child<QPushButton>(w.window, "TaskCancelBtn")->click();
    QVERIFY(w.panel()->keyTaskRunning());
    QTRY_COMPARE_WITH_TIMEOUT(cancelled.size(), 1, TaskTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!w.panel()->keyTaskRunning(), TaskTimeoutMs);
    QVERIFY(!strip->isHidden()); // still the other operation's until it says so
    strip->finish();
    QCOMPARE(w.status(), QStringLiteral("Generating Keys Finished."));
    QCOMPARE(w.keys().at(0).size(), 512);
}

void RsaPanelTest::formatChangeRewritesTheKeyFields()
{
    Window w;
    const QStringList hexa = sharedKey();
    w.setKeys(hexa);
    // Every change between two of the four encodings once, then back to hexa.
    for (int position : {1, 2, 3, 0, 2, 0, 3, 1, 3, 2, 1, 0}) {
        w.selector("RSACMBFormt")->setCurrentIndex(position);
        QCOMPARE(w.window.encryptTab()->rsaPanel()->heldFormat(), position);
        QStringList expected;
        for (const QString& text : hexa)
            expected << encodedAs(text, FormAt[position]);
        QCOMPARE(w.keys(), expected);
    }
    QCOMPARE(w.keys(), hexa);
    QCOMPARE(w.errors, QStringList());
}

void RsaPanelTest::formatChangeStopsAtAnInvalidField()
{
    Window w;
    const QStringList hexa = sharedKey();
    w.selector("RSACMBFormt")->setCurrentIndex(1);
    const QString privateBase64 = encodedAs(hexa.at(1), cryvault::TConvertType::base64);
    w.setKeys({encodedAs(hexa.at(0), cryvault::TConvertType::base64), privateBase64, QStringLiteral("AQ~B")});
    w.selector("RSACMBFormt")->setCurrentIndex(0);
    QCOMPARE(w.errors.size(), 1);
    // The modulus comes first and was rewritten; the position stays the old one.
    QCOMPARE(w.field("RSAEditKey1")->text(), hexa.at(0));
    QCOMPARE(w.field("RSAEditKey3")->text(), QStringLiteral("AQ~B"));
    QCOMPARE(w.field("RSAEditKey2")->text(), privateBase64);
    QCOMPARE(w.window.encryptTab()->rsaPanel()->heldFormat(), 1);
}

void RsaPanelTest::textOperationsInEachFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("cipherLength");
    const char* names[] = {"hexa", "base64", "base64url", "base32"};
    const int lengths[] = {512, 344, 344, 416};
    for (int format = 0; format < 4; ++format)
        for (int type = 0; type < 2; ++type)
            QTest::addRow("%s, %s", names[format], type == 0 ? "OAEP/PSS" : "v1.5")
                << format << type << lengths[format];
}

void RsaPanelTest::textOperationsInEachFormat()
{
    QFETCH(int, format);
    QFETCH(int, type);
    QFETCH(int, cipherLength);
    Window w;
    w.setKeys(sharedKey());
    w.selector("RSACMBFormt")->setCurrentIndex(format);
    w.selector("RSACMBType")->setCurrentIndex(type);
    const QString plain = QStringLiteral("Meet at noon — café «Zürich»\r\nsecond line");

    w.setText("RSAMemo1", plain);
    w.click("RSAEncBtn");
    QCOMPARE(w.status(), QStringLiteral("RSA Encryption Complete."));
    const QString cipher = w.text("RSAMemo2");
    QCOMPARE(cipher.size(), cipherLength);
    w.setText("RSAMemo1", QString());
    w.click("RSADecBtn");
    QCOMPARE(w.status(), QStringLiteral("RSA Decryption Complete."));
    QCOMPARE(w.text("RSAMemo1"), plain);

    w.setText("RSAMemo3", plain);
    w.click("RSASgnBtn");
    QCOMPARE(w.text("RSAMemo4").size(), cipherLength);
    w.click("RSAVerfBtn");
    QCOMPARE(w.status(), Verified);
    w.setText("RSAMemo3", plain + QLatin1Char('.'));
    w.click("RSAVerfBtn");
    QCOMPARE(w.status(), QStringLiteral("Verification failed: the signature does not match."));
    QCOMPARE(w.errors, QStringList());

    // The window's engine never held the private exponent.
    QVERIFY(w.window.engines().RSAEncSign1.PrivateExponent().empty());
}

void RsaPanelTest::missingKeysAreReported()
{
    Window w;
    w.setText("RSAMemo1", "text");
    w.setKeys({QString(), QString(), sharedKey().at(2)});
    w.click("RSAEncBtn");
    QCOMPARE(w.status(), KeyMissing);
    QCOMPARE(w.text("RSAMemo2"), QString());

    // An empty private key passes the panel's check: the engine names it.
    w.setKeys({sharedKey().at(0), QString(), sharedKey().at(2)});
    w.click("RSAEncBtn");
    QCOMPARE(w.status(), QStringLiteral("RSA Encryption Complete."));
    w.click("RSADecBtn");
    QCOMPARE(w.errors, QStringList({"The private key is empty: generate keys or load a key first."}));
    QCOMPARE(w.text("RSAMemo1"), QStringLiteral("text"));
}

void RsaPanelTest::savesTheSignatureWithARecord()
{
    Window w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.window.showTab(MainWindow::MainTab::Encrypt); // the first show opens another tab
    w.window.encryptTab()->showAlgorithm(Algorithm::RSA);
    w.setKeys(sharedKey());
    w.setText("RSAMemo3", "signed words");
    w.click("RSASgnBtn");
    w.memo("RSAMemo4")->setFocus(Qt::TabFocusReason);
    QVERIFY(w.window.encryptTab()->rsaPanel()->memoFlags().signature);
    QVERIFY(!w.window.encryptTab()->rsaPanel()->memoFlags().encrypted);

    const QString target = w.path("signature.txt");
    // The save field takes its name from the file selection on a double click.
    w.dialogs.onOpenFiles = [target](const FileDialogRequest&) { return QStringList{target}; };
    QTest::mouseDClick(w.field("RSAEdit4"), Qt::LeftButton);
    w.dialogs.onOpenFiles = nullptr;
    QCOMPARE(w.field("RSAEdit4")->text(), target);
    const int before = w.records();
    w.click("RSASavFleBtn");
    QCOMPARE(w.errors, QStringList());
    QCOMPARE(w.status(), QStringLiteral("File: %1 Saved.").arg(target));
    QCOMPARE(readFile(target), w.text("RSAMemo4").toLatin1() + "\r\n");
    QCOMPARE(w.records(), before + 1);
    const HistoryStore& store = w.window.historyTab()->store();
    const auto record = store.record(store.ids().front());
    QVERIFY(record);
    QCOMPARE(record->EncrpType.value_or(QString()), QStringLiteral("RSA"));
    QCOMPARE(record->OrgFileName.value_or(QString()), QStringLiteral("signature.txt"));
    QCOMPARE(record->DstFileName.value_or(QString()), QStringLiteral("signature.txt"));
    QCOMPARE(record->Mode.value_or(QString()), QStringLiteral("OAEP/PSS"));
    QCOMPARE(record->Format.value_or(QString()), QStringLiteral("hexa"));
    QCOMPARE(record->KeyLength.value_or(0), 2048);

    // Saving again never replaces the file and adds no record.
    w.setText("RSAMemo4", "other");
    w.click("RSASavFleBtn");
    // The refusal replaces the line the first save left: no stale "Saved".
    QCOMPARE(w.errors, QStringList());
    QCOMPARE(w.status(), QStringLiteral("The file %1 already exists: enter another name to save under.").arg(target));
    QCOMPARE(w.records(), before + 1);
    QVERIFY(readFile(target) != "other\r\n");

    // Entering a key field clears both flags.
    w.field("RSAEditKey1")->setFocus(Qt::TabFocusReason);
    QVERIFY(!w.window.encryptTab()->rsaPanel()->memoFlags().signature);
    QVERIFY(!w.window.encryptTab()->rsaPanel()->memoFlags().encrypted);
}

void RsaPanelTest::importAndExportWithOpenssl_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("position");
    QTest::newRow("2048") << 2048 << 0;
    QTest::newRow("3072") << 3072 << 1;
    QTest::newRow("4096") << 4096 << 2;
}

// Keys openssl writes are read by the panel, and the panel's key files are
// read by openssl with the same numbers.
void RsaPanelTest::importAndExportWithOpenssl()
{
    QFETCH(int, bits);
    QFETCH(int, position);
    Window w;
    const QString key = w.path("openssl.pem");
    QCOMPARE(openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", QStringLiteral("rsa_keygen_bits:%1").arg(bits),
                      "-out", key})
                 .exitCode,
             0);
    w.importFile(key);
    QCOMPARE(w.errors, QStringList());
    QCOMPARE(w.status(), QStringLiteral("Key imported from %1.").arg(key));
    QCOMPARE(w.selector("RSACMBKEYLEN")->currentIndex(), position);
    const QString modulus = opensslModulus(key);
    QCOMPARE(w.field("RSAEditKey1")->text().toUpper(), modulus);
    QCOMPARE(w.field("RSAEditKey2")->text().size(), bits / 4);
    const QStringList imported = w.keys();

    const QString publicFile = w.path("public.pem");
    w.exportFile(publicFile, false);
    QCOMPARE(w.status(), QStringLiteral("Public key exported to %1.").arg(publicFile));
    QVERIFY(readFile(publicFile).startsWith("-----BEGIN PUBLIC KEY-----\n"));
    QCOMPARE(openssl({"pkey", "-pubin", "-in", publicFile, "-noout"}).exitCode, 0);
    QCOMPARE(opensslModulus(publicFile, {"-pubin"}), modulus);

    const QString privateFile = w.path("private.pem");
    w.exportFile(privateFile, true);
    QVERIFY(readFile(privateFile).startsWith("-----BEGIN PRIVATE KEY-----\n"));
    QCOMPARE(openssl({"pkey", "-in", privateFile, "-noout"}).exitCode, 0);
    QCOMPARE(openssl({"rsa", "-in", privateFile, "-check", "-noout"}).exitCode, 0);
    QCOMPARE(opensslModulus(privateFile), modulus);
    QCOMPARE(QFileInfo(privateFile).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // The exported private key comes back as the same three numbers.
    w.setKeys({QString(), QString(), QString()});
    w.importFile(privateFile);
    QCOMPARE(w.keys(), imported);
    QCOMPARE(w.errors, QStringList());
}

void RsaPanelTest::encryptedKeysNeedTheirPassphrase()
{
    Window w;
    const QString key = w.path("openssl-encrypted.pem");
    QCOMPARE(openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-aes-256-cbc", "-pass",
                      "pass:right one", "-out", key})
                 .exitCode,
             0);
    QVERIFY(readFile(key).startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----"));

    w.importFile(key, QStringLiteral("wrong one"));
    QCOMPARE(w.questions, 1);
    QCOMPARE(w.status(), ImportFailed + "Wrong passphrase, or the encrypted private key is damaged");
    QCOMPARE(w.keys(), QStringList({QString(), QString(), QString()}));
    w.importFile(key, QStringLiteral("right one"));
    QCOMPARE(w.field("RSAEditKey1")->text().toUpper(), opensslModulus(key, {"-passin", "pass:right one"}));
    const QStringList imported = w.keys();
    QCOMPARE(imported.at(1).size(), 512);
    // Cancelling the passphrase question imports nothing.
    w.setKeys({"a", "b", "c"});
    w.importFile(key);
    QCOMPARE(w.keys(), QStringList({"a", "b", "c"}));

    // Our encrypted export opens in openssl with its passphrase only.
    w.setKeys(imported);
    const QString ours = w.path("ours-encrypted.pem");
    w.exportFile(ours, true, QStringLiteral("pass phrase"));
    QVERIFY(readFile(ours).startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----\n"));
    QCOMPARE(openssl({"pkey", "-in", ours, "-passin", "pass:pass phrase", "-noout"}).exitCode, 0);
    QVERIFY(openssl({"pkey", "-in", ours, "-passin", "pass:other", "-noout"}).exitCode != 0);
    w.setKeys({QString(), QString(), QString()});
    w.importFile(ours, QStringLiteral("pass phrase"));
    QCOMPARE(w.keys(), imported);
    QCOMPARE(w.errors, QStringList());
}

void RsaPanelTest::importsACertificateAsAPublicKey()
{
    Window w;
    const QString key = w.path("cert-key.pem");
    const QString certificate = w.path("cert.pem");
    QCOMPARE(openssl({"req", "-x509", "-newkey", "rsa:3072", "-nodes", "-keyout", key, "-out", certificate, "-subj",
                      "/CN=Cryvault test", "-days", "2"})
                 .exitCode,
             0);
    w.setKeys({"old", "old private", "old"});
    w.importFile(certificate);
    QCOMPARE(w.errors, QStringList());
    QCOMPARE(w.selector("RSACMBKEYLEN")->currentIndex(), 1);
    QCOMPARE(w.field("RSAEditKey1")->text().toUpper(), opensslModulus(key));
    QCOMPARE(w.field("RSAEditKey2")->text(), QString()); // a certificate holds no private key
}

void RsaPanelTest::refusedKeyFiles_data()
{
    QTest::addColumn<QStringList>("make"); // openssl arguments writing "made.pem", or empty
    QTest::addColumn<QByteArray>("bytes"); // the file's bytes when no tool writes it
    QTest::addColumn<QString>("message");
    QTest::newRow("EC public key") << QStringList{"ec-public"} << QByteArray() << "This is not a RSA public key";
    QTest::newRow("EC private key") << QStringList{"ec-private"} << QByteArray() << "This is not a RSA private key";
    QTest::newRow("1024-bit RSA") << QStringList{"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024"}
                                  << QByteArray() << "RSA Key Length not supported";
    QTest::newRow("truncated DER") << QStringList{"truncated"} << QByteArray() << "";
    QTest::newRow("garbage") << QStringList() << QByteArray("\x30\x82\xff\xff garbage \x00\x01", 17) << "";
    QTest::newRow("text") << QStringList() << QByteArray("hello, this is no key\n") << "";
    QTest::newRow("empty file") << QStringList() << QByteArray() << "";
    QTest::newRow("PEM with bad base64") << QStringList()
                                         << QByteArray("-----BEGIN PUBLIC KEY-----\n!!!!\n-----END PUBLIC KEY-----\n")
                                         << "";
}

// Whatever the file holds, the panel says why it refused it and keeps its key.
void RsaPanelTest::refusedKeyFiles()
{
    QFETCH(QStringList, make);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    Window w;
    const QString file = w.path("made.pem");
    if (make == QStringList{"ec-public"} || make == QStringList{"ec-private"}) {
        const QString ec = w.path("ec.pem");
        QCOMPARE(openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", ec}).exitCode,
                 0);
        if (make.first() == "ec-public")
            QCOMPARE(openssl({"pkey", "-in", ec, "-pubout", "-out", file}).exitCode, 0);
        else
            QVERIFY(QFile::copy(ec, file));
    } else if (make == QStringList{"truncated"}) {
        const QString full = w.path("full.der");
        QCOMPARE(openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-outform", "DER", "-out",
                          full})
                     .exitCode,
                 0);
        const QByteArray der = readFile(full);
        writeFile(file, der.left(der.size() / 2));
    } else if (!make.isEmpty()) {
        QCOMPARE(openssl(make + QStringList{"-out", file}).exitCode, 0);
    } else {
        writeFile(file, bytes);
    }
    w.setKeys({"kept", "kept", "kept"});
    w.importFile(file);
    QCOMPARE(w.errors, QStringList());
    QVERIFY2(w.status().startsWith(ImportFailed), qPrintable(w.status()));
    QVERIFY2(w.status().size() > ImportFailed.size(), qPrintable(w.status()));
    if (!message.isEmpty())
        QCOMPARE(w.status(), ImportFailed + message);
    QCOMPARE(w.keys(), QStringList({"kept", "kept", "kept"}));
    QVERIFY(child<QPushButton>(w.window, "RSAImportKeyBtn")->isEnabled());
}

QTEST_MAIN(RsaPanelTest)
#include "RsaPanelTest.moc"
