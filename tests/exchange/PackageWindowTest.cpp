/*
 * Drives the main window's Zip and UnZip buttons end to end, with every dialog answered by
 * PackageDialogs instead of a user. Each test builds a MainWindow on a fresh temporary folder and
 * sets panel fields by object name. It then presses a button through press or unzip, which block
 * until PackageActions reports finished, and checks the status line, the panels and the files on
 * disk. The callbacks are set before each press; init gives every test a new PackageDialogs, and
 * cleanup fails the test if ScriptedDialogs recorded a dialog it had no script for.
 */
#include "workbench/EncryptTab.h"
#include "app/MainWindow.h"
#include "exchange/PackageActions.h"
#include "exchange/PackageToolbar.h"
#include "exchange/ProtectionDialog.h"
#include "workbench/SpeckPanel.h"
#include "support/ScriptedDialogs.h"
#include "support/WidgetLookup.h"
#include "TestPaths.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

namespace {

using cryvault::testsupport::child;
using cryvault::testsupport::ScriptedDialogs;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString statusOf(MainWindow& w)
{
    return w.status();
}

// Presses a package button and waits for the action to finish.
bool press(MainWindow& w, const char* button)
{
    // child gives null when no button has that name, and press then returns false, so the caller's
    // QVERIFY fails instead of the click crashing.
    auto* b = child<QPushButton>(w, button);
    if (!b)
        return false;
    // The spy must exist before the click, so that a finished signal sent during the click itself
    // is still counted.
    QSignalSpy done(&w.packageToolbar()->actions(), &PackageActions::finished);
    QTest::mouseClick(b, Qt::LeftButton);
    // An action that finished inside the click is already counted; only otherwise does the test
    // wait, up to 120 seconds, for the signal.
    return done.count() > 0 || done.wait(120000);
}

// Presses UnZip and waits until `runs` unpacking runs have finished (a
// second one follows when the user chooses to open an unprotected package).
bool unzip(MainWindow& w, int runs)
{
    QSignalSpy done(&w.packageToolbar()->actions(), &PackageActions::finished);
    QTest::mouseClick(child<QPushButton>(w, "TEUnZipBtn"), Qt::LeftButton);
    // Each pass waits up to 120 seconds for one more finished signal; with runs = 2 the loop ends
    // only after the second unpack, and the first timeout returns false.
    while (done.count() < runs)
        if (!done.wait(120000))
            return false;
    return true;
}

// The fixture folder is fixed at build time by the CRYVAULT_PACKAGE_FIXTURES definition.
const QString FixtureDir = QStringLiteral(CRYVAULT_PACKAGE_FIXTURES);
// The AES key that opening a fixture package is expected to put into the AES panel, as the last
// two tests check.
const QString FixtureKey = QStringLiteral("FIXTURE-K3Y-0123456789abcdefghij");

// A fixture copied to a path of its own, writable, so that a test may change it.
bool copyFixture(const QString& fixture, const QString& to)
{
    // QFile::copy does not overwrite an existing file, so an earlier copy is removed first. Owner
    // read and write lets libzip rewrite the copy and later steps replace it, whatever mode the
    // fixture itself has.
    QFile::remove(to);
    return QFile::copy(FixtureDir + "/" + fixture, to)
        && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

QString aesKeyOf(MainWindow& w)
{
    // The tests read the AES panel's key field to tell whether an unpack touched a panel it should
    // have left alone.
    return child<QLineEdit>(*w.encryptTab()->page(Algorithm::AES), "AEEdtKey")->text();
}

std::optional<ProtectionDialog::Answer> answer(PackageKey::Protection::Kind kind, const QString& passphrase = {})
{
    // An empty passphrase suits the Open kind, which needs none.
    return ProtectionDialog::Answer{kind, passphrase};
}

// The dialogs of the package actions, answered as a user would answer them:
// the protection dialog is filled in by the names of its controls and its
// OK pressed, the file dialog gives the next package once (empty: the user
// cancels), warnings are noted, and the question about an unprotected
// package presses the button the test chose.
struct PackageDialogs {
    // Receives every dialog call of the window; any call its handlers do not take lands in
    // unexpected, which cleanup checks.
    ScriptedDialogs dialogs;
    // Returning nullopt leaves the protection dialog unanswered, and fillProtection then reports
    // it as not handled.
    std::function<std::optional<ProtectionDialog::Answer>(ProtectionDialog::Purpose)> protection;
    std::optional<QString> nextPackage;
    std::function<void(const QString&)> warned;
    std::function<bool(const QString& question)> openAnyway;

    PackageDialogs()
    {
        dialogs.onExec = [this](QDialog& dialog) { return fillProtection(dialog); };
        dialogs.onOpenFile = [this](const FileDialogRequest&) {
            // The path is handed out once and then cleared, so a second file dialog in the same
            // test gets an empty string, which stands for the user cancelling.
            const QString next = nextPackage.value_or(QString());
            nextPackage.reset();
            return next;
        };
        dialogs.onTell = [this](DialogService::Severity, const QString& text) {
            if (warned)
                warned(text);
        };
        dialogs.onChoose = [this](const ChoiceRequest& request) {
            // With no openAnyway callback, or when it answers false, the escape button is
            // returned, which declines the question.
            if (!openAnyway || !openAnyway(request.text))
                return request.escapeButton;
            // The open-anyway button is found by object name rather than position, so its index in
            // request.buttons may change without breaking the test.
            for (int i = 0; i < request.buttons.size(); ++i) {
                if (request.buttons.at(i).objectName == QLatin1String("BTNOPENANYWAY"))
                    return i;
            }
            return request.escapeButton;
        };
    }

    bool fillProtection(QDialog& dialog)
    {
        // A dialog of any other class, or a test that set no protection callback, is reported as
        // not handled.
        if (!qobject_cast<ProtectionDialog*>(&dialog) || !protection)
            return false;
        auto* open = dialog.findChild<QRadioButton*>(QStringLiteral("RDOPEN"));
        // Only the dialog for making a package has the RDOPEN radio, so its presence tells the two
        // apart. At UnZip the radio is absent, and the callback is asked with Purpose::Open.
        const auto purpose = open ? ProtectionDialog::Purpose::Make : ProtectionDialog::Purpose::Open;
        const auto answer = protection(purpose);
        if (!answer)
            return false;
        // The kind is chosen by radio only when making; when opening, only the passphrase is
        // typed.
        if (purpose == ProtectionDialog::Purpose::Make) {
            using Kind = PackageKey::Protection::Kind;
            const char* choice = answer->kind == Kind::Open ? "RDOPEN"
                : answer->kind == Kind::Passphrase          ? "RDPASSPHRASE"
                                                            : "RDRECIPIENT";
            child<QRadioButton>(dialog, choice)->setChecked(true);
        }
        // Both fields are filled when present, so the confirmation matches when making and the
        // single field is used when opening.
        for (const char* name : {"Passphrase", "ConfirmPassphrase"}) {
            if (auto* field = dialog.findChild<QLineEdit*>(QLatin1String(name)))
                field->setText(answer->passphrase);
        }
        // Checking the result after accept reports whether the dialog really ended accepted.
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }
};

} // namespace

class PackageWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void toolbarButtonsAreNamed();
    void speckFileTravelsInAPackage();
    void passphrasePackageOpensOnlyWithItsPassphrase();
    void anOrdinaryZipIsWarnedAbout();
    void aTamperedPackageIsRefusedWhole();
    void anUnprotectedSubstituteIsOpenedOnlyByChoice();
    void aFirstFormPackageOpensWithANote();

private:
    // Rebuilt in init for each test, so callbacks and a pending nextPackage never carry over to
    // the next one.
    std::unique_ptr<PackageDialogs> m_dialogs;
};

void PackageWindowTest::init()
{
    m_dialogs = std::make_unique<PackageDialogs>();
}

void PackageWindowTest::cleanup()
{
    QCOMPARE(m_dialogs->dialogs.unexpected, QStringList());
    m_dialogs.reset();
}

void PackageWindowTest::toolbarButtonsAreNamed()
{
    QTemporaryDir root;
    MainWindow w(root.path());
    for (const char* name : {"TEZipBtn", "TEUnZipBtn"}) {
        auto* b = child<QPushButton>(w, name);
        QVERIFY2(b, name);
        // The accessible name must equal the visible caption, so assistive tools announce what is
        // shown.
        QCOMPARE(b->accessibleName(), b->text());
    }
    QCOMPARE(child<QPushButton>(w, "TEZipBtn")->text(), QString("Zip"));
    QCOMPARE(child<QPushButton>(w, "TEUnZipBtn")->text(), QString("UnZip"));

    // The protection dialog is built directly, without a window, to check its controls' names.
    ProtectionDialog dialog(ProtectionDialog::Purpose::Make);
    auto* passphrase = child<QLineEdit>(dialog, "Passphrase");
    QVERIFY(passphrase);
    QCOMPARE(passphrase->accessibleName(), QString("Passphrase"));
    // The passphrase must be masked as it is typed.
    QCOMPARE(passphrase->echoMode(), QLineEdit::Password);
    for (const char* name : {"RDOPEN", "RDPASSPHRASE", "RDRECIPIENT"}) {
        auto* choice = child<QAbstractButton>(dialog, name);
        QVERIFY2(choice, name);
        QCOMPARE(choice->accessibleName(), choice->text());
    }
}

void PackageWindowTest::speckFileTravelsInAPackage()
{
    QTemporaryDir sender, receiver;
    MainWindow a(sender.path());
    EncryptTab* tabA = a.encryptTab();
    tabA->showAlgorithm(Algorithm::SPECK);
    QWidget* speck = tabA->page(Algorithm::SPECK);
    // Non-default indexes (mode 2, format 3, key length 4) are set, so their return after UnZip
    // can only come from the package.
    child<QComboBox>(*speck, "SPKCMBMode")->setCurrentIndex(2);
    child<QComboBox>(*speck, "SPKCMBFormt")->setCurrentIndex(3);
    child<QComboBox>(*speck, "SPKCMBKeyLen")->setCurrentIndex(4);
    child<QLineEdit>(*speck, "SPKEditKey")->setText("0123456789abcdef");
    child<QPlainTextEdit>(*speck, "SPKMemo2")->setPlainText("first\nsecond");

    // The AES panel's state must come through both actions unchanged.
    QWidget* aes = tabA->page(Algorithm::AES);
    child<QComboBox>(*aes, "AECMBMode")->setCurrentIndex(1);
    child<QLineEdit>(*aes, "AEEdtKey")->setText("my own aes key!!");

    const QString plainPath = sender.filePath("report.pdf");
    {
        QFile plain(plainPath);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        // Twenty thousand numbered lines give the encrypted file real bulk for the package and for
        // the decryption check at the end.
        for (int i = 0; i < 20000; ++i)
            plain.write(QByteArray::number(i * 31) + "\n");
    }
    // The engine takes the panel's settings before the file is encrypted directly, outside the
    // buttons.
    tabA->speckPanel()->SetSPECKEngine();
    a.engines().SPECKEncryption1.EncryptFileW(plainPath.toStdString(), (plainPath + ".enc").toStdString());
    // The encrypted file's field gives the package its name: report.pdf.enc plus .zip.
    child<QLineEdit>(*speck, "SPKEdit2")->setText(plainPath + ".enc");

    // The same Open answer is given whatever the dialog's purpose.
    m_dialogs->protection = [](ProtectionDialog::Purpose) { return answer(PackageKey::Protection::Kind::Open); };
    QVERIFY(press(a, "TEZipBtn"));
    const QString package = a.state().ZIPPATH + "report.pdf.enc.zip";
    // The phrase "readable by anyone" in the status marks an open package.
    QVERIFY2(statusOf(a).startsWith("Added 3 Files To " + package), qPrintable(statusOf(a)));
    QVERIFY(statusOf(a).contains("readable by anyone"));
    QCOMPARE(child<QComboBox>(*aes, "AECMBMode")->currentIndex(), 1);
    QCOMPARE(child<QLineEdit>(*aes, "AEEdtKey")->text(), QString("my own aes key!!"));
    // After an open package is made, the engines hold no package key.
    QVERIFY(!a.engines().packageKeyHeld);

    // The package goes to another start folder and is opened there.
    const QString copied = receiver.filePath("report.pdf.enc.zip");
    QVERIFY(QFile::copy(package, copied));
    // A second window on another folder stands for the receiver. Its AES fields are set beforehand
    // to prove the unpack leaves them alone.
    MainWindow b(receiver.path());
    EncryptTab* tabB = b.encryptTab();
    QWidget* aesB = tabB->page(Algorithm::AES);
    child<QLineEdit>(*aesB, "AEEdtKey")->setText("receiver key");
    child<QComboBox>(*aesB, "AECMBKeyLen")->setCurrentIndex(2);
    tabB->showAlgorithm(Algorithm::AES);
    m_dialogs->nextPackage = copied;
    QVERIFY(press(b, "TEUnZipBtn"));
    // UnZip switches the tab to the algorithm the package names, here SPECK, although AES was
    // shown.
    QCOMPARE(tabB->currentAlgorithm(), Algorithm::SPECK);
    QWidget* speckB = tabB->page(Algorithm::SPECK);
    QCOMPARE(child<QComboBox>(*speckB, "SPKCMBMode")->currentIndex(), 2);
    QCOMPARE(child<QComboBox>(*speckB, "SPKCMBFormt")->currentIndex(), 3);
    QCOMPARE(child<QComboBox>(*speckB, "SPKCMBKeyLen")->currentIndex(), 4);
    QCOMPARE(child<QLineEdit>(*speckB, "SPKEditKey")->text(), QString("0123456789abcdef"));
    QCOMPARE(child<QPlainTextEdit>(*speckB, "SPKMemo2")->toPlainText(), QString("first\nsecond"));
    // The unpack folder is the package name without .zip. Both file fields point into it, the
    // plain one being the encrypted name without .enc.
    const QString folder = b.state().UNZIPPATH + "report.pdf.enc" + b.state().FILE_DELIM;
    QCOMPARE(child<QLineEdit>(*speckB, "SPKEdit2")->text(), folder + "report.pdf.enc");
    QCOMPARE(child<QLineEdit>(*speckB, "SPKEdit1")->text(), folder + "report.pdf");
    QCOMPARE(readAll(folder + "report.pdf.enc"), readAll(plainPath + ".enc"));
    QCOMPARE(child<QLineEdit>(*aesB, "AEEdtKey")->text(), QString("receiver key"));
    QCOMPARE(child<QComboBox>(*aesB, "AECMBKeyLen")->currentIndex(), 2);

    // The receiver decrypts with the settings it received.
    tabB->speckPanel()->SetSPECKEngine();
    b.engines().SPECKEncryption1.DecryptFileW((folder + "report.pdf.enc").toStdString(),
                                              (folder + "report.pdf").toStdString());
    QCOMPARE(readAll(folder + "report.pdf"), readAll(plainPath));

    // The key never lands on disk in the clear, on either side.
    for (const QString& root : {sender.path(), receiver.path()}) {
        // Hidden files and subfolders are searched too, so a working copy of the information text
        // anywhere under either folder would be found.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QVERIFY2(!readAll(file).contains("0123456789abcdef"), qPrintable(file));
        }
    }
}

void PackageWindowTest::passphrasePackageOpensOnlyWithItsPassphrase()
{
    QTemporaryDir root;
    MainWindow w(root.path());
    EncryptTab* tab = w.encryptTab();
    tab->showAlgorithm(Algorithm::SHA3);
    const QString hashed = root.filePath("photo.jpg");
    {
        QFile f(hashed);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'p'));
    }
    // The SHA3 file field names photo.jpg, so the package becomes photo.jpg.zip.
    child<QLineEdit>(*tab->page(Algorithm::SHA3), "SHAEdit1")->setText(hashed);
    child<QPlainTextEdit>(*tab->page(Algorithm::SHA3), "SHAMemo3")->setPlainText("ABCDEF");

    // The package is made with "open sesame", and the first UnZip answers "wrong".
    m_dialogs->protection = [](ProtectionDialog::Purpose purpose) {
        return purpose == ProtectionDialog::Purpose::Make
            ? answer(PackageKey::Protection::Kind::Passphrase, "open sesame")
            : answer(PackageKey::Protection::Kind::Passphrase, "wrong");
    };
    QVERIFY(press(w, "TEZipBtn"));
    QVERIFY2(statusOf(w).startsWith("Added 3 Files To "), qPrintable(statusOf(w)));
    QVERIFY(!statusOf(w).contains("readable by anyone"));
    // The memo is cleared so that its later return can only come from the package.
    child<QPlainTextEdit>(*tab->page(Algorithm::SHA3), "SHAMemo3")->clear();

    const QString package = w.state().ZIPPATH + "photo.jpg.zip";
    m_dialogs->nextPackage = package;
    QVERIFY(press(w, "TEUnZipBtn"));
    // A wrong passphrase unpacks nothing and leaves the cleared memo empty.
    QVERIFY2(statusOf(w).contains("passphrase does not open"), qPrintable(statusOf(w)));
    QVERIFY(!QFileInfo::exists(w.state().UNZIPPATH + "photo.jpg"));
    QVERIFY(child<QPlainTextEdit>(*tab->page(Algorithm::SHA3), "SHAMemo3")->toPlainText().isEmpty());

    m_dialogs->protection = [](ProtectionDialog::Purpose) {
        return answer(PackageKey::Protection::Kind::Passphrase, "open sesame");
    };
    m_dialogs->nextPackage = package;
    QVERIFY(press(w, "TEUnZipBtn"));
    QCOMPARE(child<QPlainTextEdit>(*tab->page(Algorithm::SHA3), "SHAMemo3")->toPlainText(), QString("ABCDEF"));
    // The file lands in a folder named after the package, so the path is UNZIPPATH, photo.jpg, a
    // delimiter, then photo.jpg again.
    QCOMPARE(readAll(w.state().UNZIPPATH + "photo.jpg" + w.state().FILE_DELIM + "photo.jpg"), QByteArray(5000, 'p'));
}

void PackageWindowTest::anOrdinaryZipIsWarnedAbout()
{
    QTemporaryDir root;
    MainWindow w(root.path());
    const QString zip = root.filePath("other.zip");
    {
        // An empty zip archive: just the end-of-central-directory record.
        QFile f(zip);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    }
    QStringList warnings;
    m_dialogs->warned = [&](const QString& text) { warnings << text; };
    m_dialogs->nextPackage = zip;
    const QString before = child<QLineEdit>(*w.encryptTab()->page(Algorithm::AES), "AEEdtKey")->text();
    // What the previous package's UnZip said is no longer true.
    w.setStatus("The package was refused and nothing was unpacked: its key or information member is damaged.");
    QVERIFY(press(w, "TEUnZipBtn"));
    // The ordinary zip is neither unpacked nor read into panels; the warning is shown exactly once
    // and copied to the status line.
    QCOMPARE(warnings, QStringList{"The Zip File required is specific for Cryvault and must be created by Cryvault."});
    QCOMPARE(statusOf(w), warnings.first());
    QCOMPARE(child<QLineEdit>(*w.encryptTab()->page(Algorithm::AES), "AEEdtKey")->text(), before);

    // A cancelled file dialog does nothing at all.
    m_dialogs->nextPackage = QString();
    const QString status = statusOf(w);
    // The button is clicked directly rather than through press, so the test does not wait for a
    // finished signal; the status must stay as it was.
    QTest::mouseClick(child<QPushButton>(w, "TEUnZipBtn"), Qt::LeftButton);
    QCOMPARE(statusOf(w), status);
}

void PackageWindowTest::aTamperedPackageIsRefusedWhole()
{
    QTemporaryDir root;
    MainWindow w(root.path());
    const QString package = root.filePath("data.bin.enc.zip");
    QVERIFY(copyFixture("passphrase-format2.zip", package));
    {
        int error = 0;
        // libzip opens the copy for editing, and only the data.bin.enc member's content is
        // replaced; the other members are kept.
        zip_t* zip = zip_open(QFile::encodeName(package).constData(), 0, &error);
        QVERIFY(zip);
        static const char swapped[] = "the attacker's payload";
        // sizeof minus 1 leaves out the terminating NUL, and freep 0 keeps libzip from freeing the
        // static buffer.
        zip_source_t* source = zip_source_buffer(zip, swapped, sizeof swapped - 1, 0);
        QVERIFY(zip_file_replace(zip, static_cast<zip_uint64_t>(zip_name_locate(zip, "data.bin.enc", 0)), source, 0)
                == 0);
        QVERIFY(zip_close(zip) == 0);
    }
    const QString before = aesKeyOf(w);
    m_dialogs->protection = [](ProtectionDialog::Purpose) {
        return answer(PackageKey::Protection::Kind::Passphrase, "fixture passphrase");
    };
    m_dialogs->nextPackage = package;
    // Even with the right passphrase, the changed member makes the whole package refused. The
    // message names that member, no file appears and the AES panel keeps its key.
    QVERIFY(unzip(w, 1));
    QVERIFY2(statusOf(w).contains("refused and nothing was unpacked"), qPrintable(statusOf(w)));
    QVERIFY2(statusOf(w).contains("\"data.bin.enc\" was changed after packing"), qPrintable(statusOf(w)));
    QVERIFY(!QFileInfo::exists(w.state().UNZIPPATH + "data.bin.enc"));
    QCOMPARE(aesKeyOf(w), before);
}

void PackageWindowTest::anUnprotectedSubstituteIsOpenedOnlyByChoice()
{
    QTemporaryDir root;
    MainWindow w(root.path());
    const QString package = root.filePath("p.zip");
    const QString folder = w.state().UNZIPPATH + "p";
    // The package is swapped for an open one while the passphrase is typed.
    m_dialogs->protection = [&](ProtectionDialog::Purpose) {
        // This runs while the protection dialog is open, so the file on disk is replaced by the
        // open fixture after UnZip has already met it as a passphrase package.
        copyFixture("open.zip", package);
        return answer(PackageKey::Protection::Kind::Passphrase, "fixture passphrase");
    };
    QStringList questions;
    bool choice = false;
    m_dialogs->openAnyway = [&](const QString& question) {
        questions << question;
        return choice;
    };

    // The passphrase fixture is copied first; the callback swaps it for open.zip during the
    // dialog.
    QVERIFY(copyFixture("passphrase-format2.zip", package));
    const QString before = aesKeyOf(w);
    m_dialogs->nextPackage = package;
    // Declined: one finished run, one question, nothing unpacked and no panel changed.
    QVERIFY(unzip(w, 1));
    QCOMPARE(questions, QStringList{"This package is not protected: anyone could have made or changed it."});
    QVERIFY2(statusOf(w).contains("Nothing was unpacked"), qPrintable(statusOf(w)));
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(aesKeyOf(w), before);

    // Chosen: it is opened as the open package it is.
    choice = true;
    // The first round left open.zip in place, so the passphrase fixture is copied back to replay
    // the same swap.
    QVERIFY(copyFixture("passphrase-format2.zip", package));
    m_dialogs->nextPackage = package;
    // Accepting the question starts a second unpack run, hence unzip waits for two finished
    // signals.
    QVERIFY(unzip(w, 2));
    // One question was asked in each round.
    QCOMPARE(questions.size(), 2);
    QVERIFY2(statusOf(w).startsWith("Unpacked 3 Files Into"), qPrintable(statusOf(w)));
    QVERIFY2(statusOf(w).endsWith("This package is not protected: anyone could have made or changed it."),
             qPrintable(statusOf(w)));
    QVERIFY(QFileInfo::exists(folder + "/W8754PNC.Txt"));
    // The opened package's information fills the AES panel with the fixture key.
    QCOMPARE(aesKeyOf(w), FixtureKey);
}

void PackageWindowTest::aFirstFormPackageOpensWithANote()
{
    QTemporaryDir root;
    MainWindow w(root.path());
    const QString package = root.filePath("old.zip");
    QVERIFY(copyFixture("passphrase-format1.zip", package));
    m_dialogs->protection = [](ProtectionDialog::Purpose) {
        return answer(PackageKey::Protection::Kind::Passphrase, "fixture passphrase");
    };
    m_dialogs->nextPackage = package;
    // The first-form fixture still opens with its passphrase, but the status adds a note that it
    // is not tamper-proof.
    QVERIFY(unzip(w, 1));
    QVERIFY2(statusOf(w).startsWith("Unpacked 3 Files Into"), qPrintable(statusOf(w)));
    QVERIFY2(statusOf(w).contains("not tamper-proof"), qPrintable(statusOf(w)));
    QCOMPARE(aesKeyOf(w), FixtureKey);
}

QTEST_MAIN(PackageWindowTest)
#include "PackageWindowTest.moc"
