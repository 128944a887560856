/*
 * Drives the Encrypt tab's panels of a real MainWindow, built over a temporary directory, by
 * looking up controls by object name and clicking them as a user would. init swaps the error
 * report's sink for the list m_errors, so each test can check that nothing, or exactly one
 * message, reached the report. cleanup destroys the window before the directory and then restores
 * the sink. PanelNames and panelNamed map a sub-tab caption to the names of one symmetric panel's
 * controls, so data-driven tests run the same steps on AES, AES GCM, SPECK and Salsa. Other tests
 * check presets, GCM tags and tampering, key checks and generation, file flags, SHA3 and RSA
 * engine set-up, accessible names and Tab order.
 */
#include "workbench/EncryptTab.h"
#include "core/ErrorReport.h"
#include "app/MainWindow.h"
#include "workbench/AesPanel.h"
#include "workbench/AesGcmPanel.h"
#include "workbench/PanelControls.h"
#include "workbench/PanelLookups.h"
#include "workbench/RsaPanel.h"
#include "workbench/SalsaPanel.h"
#include "workbench/Sha3Panel.h"
#include "workbench/SpeckPanel.h"

#include "support/WidgetLookup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The status line text after a GCM decryption that fails authentication; it is compared verbatim
// with MainWindow::status().
const QString AuthenticationFailed = QStringLiteral("Authentication failed: the text, the tag or the key is wrong.");
// The status text the AES, AES GCM and Salsa panels show when the key field is blank or holds only
// spaces.
const QString KeyMissing = QStringLiteral("You must Enter or Generate a Key.");

// The controls of one symmetric panel that the text actions use.
struct PanelNames {
    // Compared with the captions given to panelNamed and showPanel, so it must equal the sub-tab
    // caption exactly.
    const char* tab; // the sub-tab caption
    const char* plain;
    const char* encrypted;
    const char* key;
    const char* generate;
    const char* encrypt;
    const char* decrypt;
    const char* format;
    const char* keyLength;
    // Null for panels without a tag memo; textRoundTrip puts the tag memo's text in front of the
    // cipher text only when this is set.
    const char* tag;
};

// Only the Gcm record names a tag memo; the other three end in nullptr.
const PanelNames Aes{"AES",      "AEMemo1",  "AEMemo2",    "AEEdtKey",    "AEGenKeyBtn",
                     "AEEncBtn", "AEDecBtn", "AECMBFormt", "AECMBKeyLen", nullptr};
const PanelNames Gcm{"AES GCM",   "AEGMemo1",  "AEGMemo2",    "AEGEditKey",   "AEGGenKeyBtn",
                     "AEGEncBtn", "AEGDecBtn", "AEGCMBFormt", "AEGCMBKeyLen", "AEGTagMemo1"};
const PanelNames Speck{"SPECK",     "SPKMemo1",  "SPKMemo2",    "SPKEditKey",   "SPKGenKeyBtn",
                       "SPKEncBtn", "SPKDecBtn", "SPKCMBFormt", "SPKCMBKeyLen", nullptr};
const PanelNames Salsa{"Salsa",     "SALMemo1",  "SALMemo2",    "SALEditKey",   "SALGenKeyBtn",
                       "SALEncBtn", "SALDecBtn", "SALCMBFormt", "SALCMBKeyLen", nullptr};

// Linear search over the four records by exact caption; it returns a reference to the record
// itself, which is why later code can compare caption pointers.
const PanelNames& panelNamed(const QString& tab)
{
    for (const PanelNames* names : {&Aes, &Gcm, &Speck, &Salsa})
        if (tab == QLatin1String(names->tab))
            return *names;
    // An unknown caption ends the whole test run here instead of returning anything.
    qFatal("no panel %s", qPrintable(tab));
}

// One text form's alphabet ("=" may pad inner parts too: Salsa encodes its
// nonce on its own). Long texts in base64 or base64url always hold one of the
// characters that tell the two apart, and lower-case letters.
bool looksLike(const QString& form, const QString& text)
{
    // Static, so each pattern is compiled once for all data rows; hexa accepts upper-case digits
    // only, and base32 accepts upper-case letters, 2 to 7 and padding.
    static const QRegularExpression hexa("^[0-9A-F]+$"), base32("^[A-Z2-7=]+$");
    static const QRegularExpression base64("^[A-Za-z0-9+/=]+$"), base64url("^[A-Za-z0-9_=-]+$");
    static const QRegularExpression lower("[a-z]");
    if (form == "hexa")
        return hexa.match(text).hasMatch();
    if (form == "base32")
        return base32.match(text).hasMatch();
    // base64 and base64url share most of their alphabet, so each also needs one of its own marker
    // characters and a lower-case letter. For example, "AB12==" fits both alphabets but passes
    // neither check, which is why textRoundTrip encrypts a long text.
    if (form == "base64")
        return base64.match(text).hasMatch() && text.contains(QRegularExpression("[+/]")) && text.contains(lower);
    // Any form not named above is treated as base64url.
    return base64url.match(text).hasMatch() && text.contains(QRegularExpression("[-_]")) && text.contains(lower);
}

} // namespace

// The Encrypt tab's panels, driven through the main window by object name.
class PanelsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstShowPresetsThePanels();
    void textRoundTrip_data();
    void textRoundTrip();
    void typedCharactersSurviveTheRoundTrip_data();
    void typedCharactersSurviveTheRoundTrip();
    void gcmTagMemo_data();
    void gcmTagMemo();
    void gcmTamperingIsReportedAndShowsNothing_data();
    void gcmTamperingIsReportedAndShowsNothing();
    void blankKeyStopsWithTheKeyMessage_data();
    void blankKeyStopsWithTheKeyMessage();
    void speckHasNoKeyCheck();
    void wrongKeyLengthReachesTheErrorReport();
    void decryptingGarbageKeepsThePlainText();
    void generateFillsTheKeyForTheSelectedLength_data();
    void generateFillsTheKeyForTheSelectedLength();
    void enteringControlsClearsFileFlags();
    void sha3SizeControlsFollowTheType();
    void setUpRoutinesReadTheirPanels();
    void everyControlIsNamedForAssistiveTools();
    void keyboardReachesThePanelInReadingOrder();

private:
    // A name that is not there stops the test with that name, not a crash
    // on a null pointer further down.
    template<typename T>
    T* control(const char* name)
    {
        return cryvault::testsupport::child<T>(*m_window, name);
    }
    void showPanel(const char* tab);
    // Sends a real mouse click, so the panel's handler runs through the button's clicked signal as
    // it would for a user.
    void click(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }
    QString text(const char* memo) { return control<QPlainTextEdit>(memo)->toPlainText(); }
    // Replaces the memo's whole content directly, without key events.
    void setText(const char* memo, const QString& value) { control<QPlainTextEdit>(memo)->setPlainText(value); }

    // Declared before m_window, so even without cleanup the window is destroyed before the
    // directory it was built on.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<MainWindow> m_window;
    // Every message the error report receives during one test, in order.
    QStringList m_errors;
};

void PanelsTest::init()
{
    m_errors.clear();
    // Installed before the window is built, so errors raised while it is constructed are captured
    // too.
    ErrorReport::setSinkForTesting([this](const QString& error) { m_errors << error; });
    m_root = std::make_unique<QTemporaryDir>();
    m_window = std::make_unique<MainWindow>(m_root->path());
    m_window->state().STRTTIPS_FLG = false;
    m_window->show();
    // Waits until the window is really exposed, because the focus and visibility checks below need
    // a shown window.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void PanelsTest::cleanup()
{
    // The window goes first, while its directory still exists; the sink is restored last, so
    // errors raised during teardown still land in m_errors.
    m_window.reset();
    m_root.reset();
    ErrorReport::setSinkForTesting({});
}

void PanelsTest::showPanel(const char* tab)
{
    // Switches to the Encrypt tab first; algorithmNamed's result is dereferenced unchecked, so the
    // caption must be a known one.
    m_window->showTab(MainWindow::MainTab::Encrypt);
    m_window->encryptTab()->showAlgorithm(*algorithmNamed(QLatin1String(tab)));
}

void PanelsTest::firstShowPresetsThePanels()
{
    // AES and AES GCM build their combo names from these prefixes, so one loop checks both
    // presets, e.g. "AECMB" + "Mode".
    for (const char* prefix : {"AECMB", "AEGCMB"}) {
        const QString p = QLatin1String(prefix);
        QCOMPARE(control<QComboBox>(qPrintable(p + "Mode"))->currentText(), QString("OFB"));
        QCOMPARE(control<QComboBox>(qPrintable(p + "Formt"))->currentText(), QString("hexa"));
        QCOMPARE(control<QComboBox>(qPrintable(p + "KeyLen"))->currentText(), QString("192"));
    }
    QCOMPARE(control<QComboBox>("SPKCMBFormt")->currentText(), QString("hexa"));
    QCOMPARE(control<QComboBox>("SALCMBMode")->currentText(), QString("CBC"));
    // Salsa's mode box holds "CBC" but stays hidden, as do SHA3's size box and byte field; the
    // byte field still holds "256".
    QVERIFY(control<QComboBox>("SALCMBMode")->isHidden());
    QVERIFY(control<QComboBox>("SHACMBSIZE")->isHidden());
    QVERIFY(control<QLineEdit>("SHAEdit2")->isHidden());
    QCOMPARE(control<QLineEdit>("SHAEdit2")->text(), QString("256"));
}

void PanelsTest::textRoundTrip_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("form"); // the text form the entry stands for
    // For AES and AES GCM, format index i names its form directly: 0 base32, 1 base64, 2 base64url
    // and 3 hexa.
    const char* aesForms[] = {"base32", "base64", "base64url", "hexa"};
    for (const char* tab : {"AES", "AES GCM"})
        for (int i = 0; i < 4; ++i)
            QTest::addRow("%s format %d", tab, i) << tab << i << aesForms[i];
    // SPECK and Salsa pair their entries with other encodings than named.
    const char* pairedForms[] = {"hexa", "base64", "base64url", "base32", "base32"};
    // For SPECK and Salsa, index 0 expects hexa, and indices 3 and 4 both expect base32.
    for (const char* tab : {"SPECK", "Salsa"})
        for (int i = 0; i < 5; ++i)
            QTest::addRow("%s format %d", tab, i) << tab << i << pairedForms[i];
}

void PanelsTest::textRoundTrip()
{
    QFETCH(QString, tab);
    QFETCH(int, format);
    QFETCH(QString, form);
    const PanelNames& panel = panelNamed(tab);
    showPanel(panel.tab);
    control<QComboBox>(panel.format)->setCurrentIndex(format);

    // Lines that differ, so that no mode (ECB included) repeats cipher blocks.
    QString original;
    // Forty lines, each ending in a random 32-bit number, so no two lines are equal; accents, a
    // dash and CJK characters exercise non-ASCII text.
    for (int line = 0; line < 40; ++line)
        original +=
            QStringLiteral("%1 Grüße, Ærøskøbing — 東京 %2\n").arg(line).arg(QRandomGenerator::global()->generate());
    auto* plain = control<QPlainTextEdit>(panel.plain);
    plain->setFocus();
    // Part of the text arrives by real key events before the rest is appended, so both ways of
    // filling the memo go through the round trip.
    QTest::keyClicks(plain, QStringLiteral("typed "));
    plain->setPlainText(plain->toPlainText() + original);
    // The expected result is the memo exactly as left, with the typed prefix included.
    const QString typed = plain->toPlainText();
    click(panel.generate);
    // Generate must have filled the key field, or encryption would stop at the key check.
    QVERIFY(!control<QLineEdit>(panel.key)->text().isEmpty());
    click(panel.encrypt);

    // For AES GCM the tag is joined in front of the cipher text, so the alphabet check covers
    // both.
    const QString cipher = panel.tag ? text(panel.tag) + text(panel.encrypted) : text(panel.encrypted);
    QVERIFY2(looksLike(form, cipher), qPrintable(form + ": " + cipher.left(80)));
    // Overwriting the plain memo proves that decrypt writes its result back rather than leaving
    // the old text in place.
    setText(panel.plain, QStringLiteral("overwritten"));
    click(panel.decrypt);
    // Polls the event loop until the plain memo is visible before its text is read.
    QTRY_VERIFY(plain->isVisible());
    QCOMPARE(plain->toPlainText(), typed);
    // A successful round trip must not reach the error report; if it does, the messages appear in
    // the failure text.
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

void PanelsTest::typedCharactersSurviveTheRoundTrip_data()
{
    QTest::addColumn<QString>("tab");
    for (const char* tab : {"AES", "AES GCM", "SPECK", "Salsa"})
        QTest::newRow(tab) << tab;
}

// A no-break space, a line separator and a tab are characters of the text,
// not formatting: the engines must see them as typed. Only the memo's own
// line breaks become CR LF.
void PanelsTest::typedCharactersSurviveTheRoundTrip()
{
    QFETCH(QString, tab);
    const PanelNames& panel = panelNamed(tab);
    showPanel(panel.tab);
    auto* plain = control<QPlainTextEdit>(panel.plain);
    plain->clear();
    plain->setFocus();
    QTest::keyClicks(plain, QStringLiteral("first"));
    QTest::keyClick(plain, Qt::Key_Return);
    // Inserted without key events, so these characters enter the memo exactly as given.
    plain->insertPlainText(QStringLiteral("12\u00A0345\u2028next\u00A0\tcol  "));
    QTest::keyClick(plain, Qt::Key_Return);
    // memoText turns the memo's own line breaks into CR LF. It keeps as they are the no-break
    // spaces, the line separator U+2028, the tab and the two trailing spaces.
    const QString expected = QStringLiteral("first\r\n12\u00A0345\u2028next\u00A0\tcol  \r\n");
    QCOMPARE(PanelControls::memoText(plain), expected);

    click(panel.generate);
    click(panel.encrypt);
    setText(panel.plain, QStringLiteral("overwritten"));
    click(panel.decrypt);
    QTRY_VERIFY(plain->isVisible());
    // Getting the same memoText back after encrypt and decrypt proves that the engine received and
    // returned those characters unchanged.
    QCOMPARE(PanelControls::memoText(plain), expected);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

void PanelsTest::gcmTagMemo_data()
{
    QTest::addColumn<int>("format");
    // 32 characters for base32 and hexa and 24 for both base64 forms fit a 16-byte tag: 32 hex
    // digits, 24 base64 characters with two "=", and 26 base32 characters padded with six "=" to
    // 32.
    QTest::addColumn<int>("tagCharacters");
    QTest::newRow("base32") << 0 << 32;
    QTest::newRow("base64") << 1 << 24;
    QTest::newRow("base64Url") << 2 << 24;
    QTest::newRow("hexa") << 3 << 32;
}

void PanelsTest::gcmTagMemo()
{
    QFETCH(int, format);
    QFETCH(int, tagCharacters);
    showPanel("AES GCM");
    control<QComboBox>("AEGCMBFormt")->setCurrentIndex(format);
    // An empty, a one-character and a longer message: the tag length stays the same, and even the
    // empty message yields non-empty encrypted text.
    for (const QString& message : {QString(), QStringLiteral("x"), QStringLiteral("a longer text of some bytes")}) {
        setText("AEGMemo1", message);
        // A fresh key for each pass, so each round trip stands on its own.
        click("AEGGenKeyBtn");
        click("AEGEncBtn");
        QCOMPARE(text("AEGTagMemo1").size(), tagCharacters);
        QVERIFY(!text("AEGMemo2").isEmpty());
        setText("AEGMemo1", QStringLiteral("stale"));
        click("AEGDecBtn");
        QCOMPARE(text("AEGMemo1"), message);
    }
}

void PanelsTest::gcmTamperingIsReportedAndShowsNothing_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("wrongKey");
    QTest::newRow("tag memo changed") << "AEGTagMemo1" << false;
    QTest::newRow("text memo changed") << "AEGMemo2" << false;
    QTest::newRow("other key") << "" << true;
}

void PanelsTest::gcmTamperingIsReportedAndShowsNothing()
{
    QFETCH(QString, memo);
    QFETCH(bool, wrongKey);
    showPanel("AES GCM");
    setText("AEGMemo1", QStringLiteral("pay 100 to Ann"));
    click("AEGGenKeyBtn");
    click("AEGEncBtn");
    if (wrongKey) {
        // Generating again replaces the key, so decryption runs with a key other than the one used
        // to encrypt.
        click("AEGGenKeyBtn");
    } else {
        QString changed = text(qPrintable(memo));
        // Swaps the fifth character between 'A' and 'B', so the text always changes but stays
        // inside the hexa alphabet; the memo must hold at least five characters.
        changed[4] = changed[4] == u'A' ? u'B' : u'A';
        setText(qPrintable(memo), changed);
    }
    setText("AEGMemo1", QStringLiteral("kept"));
    click("AEGDecBtn");
    // Each kind of change ends in the authentication message on the status line, not in the error
    // report, and the plain memo keeps its old text.
    QCOMPARE(m_window->status(), AuthenticationFailed);
    QCOMPARE(text("AEGMemo1"), QString("kept"));
    QVERIFY(m_errors.isEmpty());
}

void PanelsTest::blankKeyStopsWithTheKeyMessage_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("encrypting");
    // SPECK is left out on purpose, because speckHasNoKeyCheck shows that it skips this check.
    for (const char* tab : {"AES", "AES GCM", "Salsa"}) {
        QTest::addRow("%s encrypt", tab) << tab << true;
        QTest::addRow("%s decrypt", tab) << tab << false;
    }
}

void PanelsTest::blankKeyStopsWithTheKeyMessage()
{
    QFETCH(QString, tab);
    QFETCH(bool, encrypting);
    const PanelNames& panel = panelNamed(tab);
    showPanel(panel.tab);
    // Activates the window so that QApplication::focusWidget reports the key field after the
    // check.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    setText(panel.plain, QStringLiteral("plain"));
    setText(panel.encrypted, QStringLiteral("00112233"));
    // Three spaces count as a blank key, just like an empty field.
    control<QLineEdit>(panel.key)->setText(QStringLiteral("   "));
    click(encrypting ? panel.encrypt : panel.decrypt);
    QCOMPARE(m_window->status(), KeyMissing);
    // The key check puts the focus on the key field and leaves both memos untouched.
    QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(panel.key));
    QCOMPARE(text(panel.plain), QString("plain"));
    QCOMPARE(text(panel.encrypted), QString("00112233"));
    QVERIFY(m_errors.isEmpty());
}

void PanelsTest::speckHasNoKeyCheck()
{
    showPanel("SPECK");
    setText("SPKMemo1", QStringLiteral("abc"));
    click("SPKEncBtn");
    // The status line does not show the key message; instead, the engine's refusal reaches the
    // error report once.
    QVERIFY(m_window->status() != KeyMissing);
    QCOMPARE(m_errors.size(), 1); // the engine refuses: it never had a key
    QVERIFY(text("SPKMemo2").isEmpty());

    // An empty field later leaves the engine with the key it had.
    click("SPKGenKeyBtn");
    // This encrypt gives the engine a key and fills the encrypted memo from "abc". Decrypting with
    // the key field cleared then still restores "abc".
    click("SPKEncBtn");
    control<QLineEdit>("SPKEditKey")->clear();
    setText("SPKMemo1", QString());
    click("SPKDecBtn");
    QTRY_COMPARE(text("SPKMemo1"), QString("abc"));
}

void PanelsTest::wrongKeyLengthReachesTheErrorReport()
{
    showPanel("AES");
    // Index 1 is the 192-bit length, which wants 24 characters. A 16-character key therefore
    // reaches the error report with the message below, and the encrypted memo keeps its text.
    control<QComboBox>("AECMBKeyLen")->setCurrentIndex(1);
    control<QLineEdit>("AEEdtKey")->setText(QString(16, 'K'));
    setText("AEMemo1", QStringLiteral("abc"));
    setText("AEMemo2", QStringLiteral("previous"));
    click("AEEncBtn");
    QCOMPARE(m_errors,
             QStringList{"The key must be 24 characters long: generate a key or choose the key length that fits it."});
    QCOMPARE(text("AEMemo2"), QString("previous"));

    // A 24-character key fits, so the second encrypt adds no error and replaces the memo's text.
    control<QLineEdit>("AEEdtKey")->setText(QString(24, 'K'));
    click("AEEncBtn");
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(text("AEMemo2") != QString("previous"));
}

void PanelsTest::decryptingGarbageKeepsThePlainText()
{
    for (const PanelNames* panel : {&Aes, &Salsa}) {
        // Cleared on each pass so that each panel must report exactly one error of its own.
        m_errors.clear();
        showPanel(panel->tab);
        // Index 3 is hexa for AES and index 0 is hexa for Salsa, matching the tables in
        // textRoundTrip_data.
        control<QComboBox>(panel->format)->setCurrentIndex(panel == &Aes ? 3 : 0); // hexa
        click(panel->generate);
        setText(panel->plain, QStringLiteral("kept"));
        // "0011" is valid hex but only two bytes long.
        setText(panel->encrypted, QStringLiteral("0011")); // shorter than its IV or nonce
        click(panel->decrypt);
        QCOMPARE(m_errors.size(), 1);
        QCOMPARE(text(panel->plain), QString("kept"));
    }
}

void PanelsTest::generateFillsTheKeyForTheSelectedLength_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<int>("characters");
    QTest::newRow("AES 128") << "AES" << 0 << 16;
    QTest::newRow("AES 192") << "AES" << 1 << 24;
    // Index -1 leaves the key-length box with no entry selected; AES then generates 32 characters.
    QTest::newRow("AES nothing selected") << "AES" << -1 << 32;
    QTest::newRow("AES GCM 256") << "AES GCM" << 2 << 32;
    QTest::newRow("SPECK (24, 3)") << "SPECK" << 1 << 9;
    QTest::newRow("SPECK (48, 3)") << "SPECK" << 6 << 18;
    QTest::newRow("Salsa 256") << "Salsa" << 1 << 32;
}

void PanelsTest::generateFillsTheKeyForTheSelectedLength()
{
    QFETCH(QString, tab);
    QFETCH(int, keyLength);
    QFETCH(int, characters);
    const PanelNames& panel = panelNamed(tab);
    showPanel(panel.tab);
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    control<QComboBox>(panel.keyLength)->setCurrentIndex(keyLength);
    click(panel.generate);
    const QString key = control<QLineEdit>(panel.key)->text();
    QCOMPARE(key.size(), characters);
    // Generated keys consist of upper-case letters only.
    QVERIFY2(QRegularExpression("^[A-Z]+$").match(key).hasMatch(), qPrintable(key));
    // Compares caption pointers, which works because panelNamed returns a reference to the Aes
    // record itself.
    if (panel.tab == Aes.tab) // AES hands the focus on to the text to encrypt
        QCOMPARE(QApplication::focusWidget(), control<QWidget>("AEMemo1"));
}

void PanelsTest::enteringControlsClearsFileFlags()
{
    showPanel("SPECK");
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    EncryptTab* tab = m_window->encryptTab();
    // References to the panels' own flags, so the test sets and reads the live values that the
    // focus handlers clear.
    SymmetricPanel::FileFieldFlags& aes = tab->aesPanel()->fileFieldFlags();
    SymmetricPanel::FileFieldFlags& gcm = tab->aesGcmPanel()->fileFieldFlags();
    SymmetricPanel::FileFieldFlags& speck = tab->speckPanel()->fileFieldFlags();
    SymmetricPanel::FileFieldFlags& salsa = tab->salsaPanel()->fileFieldFlags();
    const auto setAll = [&] {
        for (bool* flag : {&aes.plain, &aes.encrypted, &gcm.plain, &gcm.encrypted, &speck.plain, &speck.encrypted,
                           &salsa.plain, &salsa.encrypted})
            *flag = true;
    };
    // Each case names the control to enter and the two flags that entering it must clear.
    struct Case {
        const char* tab;
        const char* control;
        bool* first;
        bool* second;
    };
    const Case cases[] = {
        {"AES", "AEMemo2", &aes.plain, &aes.encrypted},
        {"AES", "AEEdtKey", &aes.plain, &aes.encrypted},
        {"AES GCM", "AEGMemo1", &gcm.plain, &gcm.encrypted},
        {"AES GCM", "AEGEditKey", &gcm.plain, &gcm.encrypted},
        // The SPECK and Salsa memos share the AES panel's handler and flags.
        {"SPECK", "SPKMemo1", &aes.plain, &aes.encrypted},
        {"SPECK", "SPKEditKey", &speck.plain, &speck.encrypted},
        {"Salsa", "SALMemo2", &aes.plain, &aes.encrypted},
        {"Salsa", "SALEditKey", &salsa.plain, &salsa.encrypted},
    };
    for (const Case& c : cases) {
        showPanel(c.tab);
        // Focus first moves to a neutral control, AES's mode box or CHKENALL, so the setFocus
        // below is a real focus change that reaches the control's handler.
        control<QWidget>(c.tab == Aes.tab ? "AECMBMode" : "CHKENALL")->setFocus();
        // All eight flags are set after the neutral focus, so any clearing comes from entering
        // c.control.
        setAll();
        control<QWidget>(c.control)->setFocus();
        QVERIFY2(!*c.first && !*c.second, c.control);
        int stillSet = 0;
        for (bool flag : {aes.plain, aes.encrypted, gcm.plain, gcm.encrypted, speck.plain, speck.encrypted, salsa.plain,
                          salsa.encrypted})
            stillSet += flag;
        // Eight flags minus the case's two leaves six, so entering a control clears only its own
        // pair and touches no other panel's flags.
        QVERIFY2(stillSet == 6, c.control);
    }
}

void PanelsTest::sha3SizeControlsFollowTheType()
{
    showPanel("SHA3");
    auto* type = control<QComboBox>("SHACMBTYPE");
    auto* size = control<QComboBox>("SHACMBSIZE");
    auto* bytes = control<QLineEdit>("SHAEdit2");
    // The size index is chosen first. Type index 1 then shows the size and byte controls, and
    // index 0 hides them again without resetting the size.
    size->setCurrentIndex(1);
    type->setCurrentIndex(1);
    QVERIFY(size->isVisible() && bytes->isVisible());
    type->setCurrentIndex(0);
    QVERIFY(size->isHidden() && bytes->isHidden());
    QCOMPARE(size->currentIndex(), 1);
}

void PanelsTest::setUpRoutinesReadTheirPanels()
{
    EngineSet& engines = m_window->engines();
    EncryptTab* tab = m_window->encryptTab();

    // SetSHA3Engine copies these choices into engines.SHA3Hash1. Type 1 becomes txof, format 2
    // base64url, size index 1 version 512, and "32" bytes a 256-bit hash size.
    control<QComboBox>("SHACMBTYPE")->setCurrentIndex(1);
    control<QComboBox>("SHACMBFRMT")->setCurrentIndex(2);
    control<QComboBox>("SHACMBSIZE")->setCurrentIndex(1);
    control<QLineEdit>("SHAEdit2")->setText("32");
    tab->sha3Panel()->SetSHA3Engine();
    QCOMPARE(engines.SHA3Hash1.AType(), cryvault::TSHA3Type::txof);
    QCOMPARE(engines.SHA3Hash1.outputFormat(), cryvault::TConvertType::base64url);
    QCOMPARE(engines.SHA3Hash1.hashSizeBits(), 256);
    QCOMPARE(engines.SHA3Hash1.version(), 512);

    // The "3072" entry is found by its text rather than its position. SetRSAEngine also sets
    // Convert1 to the chosen format, which is base32 at index 3.
    control<QComboBox>("RSACMBKEYLEN")->setCurrentIndex(FindKeyLengthIndex("3072", "RSA"));
    control<QComboBox>("RSACMBFormt")->setCurrentIndex(3);
    tab->rsaPanel()->SetRSAEngine();
    QCOMPARE(engines.RSAEncSign1.keyLengthBits(), 3072);
    QCOMPARE(engines.RSAEncSign1.outputFormat(), cryvault::TConvertType::base32);
    QCOMPARE(engines.Convert1.AType(), cryvault::TConvertType::base32);

    // While the Zip action holds a package key in the AES engine, the panel's
    // key does not replace it.
    control<QLineEdit>("AEEdtKey")->setText(QString(24, 'A'));
    tab->aesPanel()->SetAESEngine();
    // The first SetAESEngine loaded 24 'A's. With packageKeyHeld set, the second call keeps them
    // even though the field now holds 'B's.
    m_window->engines().packageKeyHeld = true;
    control<QLineEdit>("AEEdtKey")->setText(QString(24, 'B'));
    tab->aesPanel()->SetAESEngine();
    QCOMPARE(engines.AESEncryption1.key(), std::u16string(24, u'A'));
}

void PanelsTest::everyControlIsNamedForAssistiveTools()
{
    // On every algorithm page, each named combo box, line edit, plain-text edit and push button
    // must carry a non-empty accessible name.
    for (Algorithm algorithm : AllAlgorithms) {
        QWidget* page = m_window->encryptTab()->page(algorithm);
        for (QWidget* widget : page->findChildren<QWidget*>()) {
            const bool isControl = qobject_cast<QComboBox*>(widget) || qobject_cast<QLineEdit*>(widget)
                || qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QPushButton*>(widget);
            if (!isControl || widget->objectName().isEmpty())
                continue; // the combo boxes' and memos' inner parts
            QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
        }
    }
    // Exact accessible names for chosen controls on the AES, AES GCM, SPECK, Salsa, RSA and SHA3
    // pages.
    const std::pair<const char*, const char*> names[] = {
        {"AEMemo1", "Plain text"},
        {"AEMemo2", "Encrypted text"},
        {"AEEdtKey", "Key"},
        {"AECMBMode", "Mode"},
        {"AECMBFormt", "Format"},
        {"AECMBKeyLen", "Key length"},
        {"AEEncBtn", "Encrypt"},
        {"AEDecBtn", "Decrypt"},
        {"AEGenKeyBtn", "Generate"},
        {"AEEncFBtn", "Encrypt file"},
        {"AEDenFBtn", "Decrypt file"},
        {"AEEdit1", "Plain file"},
        {"AEEdit2", "Encrypted file"},
        {"AEGTagMemo1", "Tag"},
        {"AEGTagEdit2", "Tag file"},
        {"SPKEditKey", "Key"},
        {"SALCMBKeyLen", "Key length"},
        {"RSAEditKey1", "Public Key (mod)"},
        {"RSAEditKey2", "Private Key"},
        {"RSAEditKey3", "Public Key (exp)"},
        {"RSAGenKeyBtn", "Generate Keys"},
        {"RSAImportKeyBtn", "Import key"},
        {"RSAExportKeyBtn", "Export key"},
        {"SHAMemo1", "Text to hash"},
    };
    for (const auto& [name, accessible] : names)
        QCOMPARE(control<QWidget>(name)->accessibleName(), QString(accessible));
    // The RSA key fields are named by their captions.
    bool captionFound = false;
    // Only the last label with this caption decides captionFound, and its buddy must be
    // RSAEditKey1.
    for (QLabel* label : m_window->encryptTab()->page(Algorithm::RSA)->findChildren<QLabel*>())
        if (label->text() == "Public Key (mod):")
            captionFound = label->buddy() == control<QWidget>("RSAEditKey1");
    QVERIFY(captionFound);
}

void PanelsTest::keyboardReachesThePanelInReadingOrder()
{
    // The expected Tab order of each page, by object name.
    const std::pair<Algorithm, QStringList> orders[] = {
        {Algorithm::AES,
         {"AECMBMode", "AECMBFormt", "AECMBKeyLen", "AEEdtKey", "AEGenKeyBtn", "AEMemo1", "AEEncBtn", "AEMemo2",
          "AEDecBtn", "AEEdit1", "AEEncFBtn", "AEEdit2", "AEDenFBtn"}},
        {Algorithm::AESGCM,
         {"AEGCMBMode", "AEGCMBFormt", "AEGCMBKeyLen", "AEGEditKey", "AEGGenKeyBtn", "AEGMemo1", "AEGEncBtn",
          "AEGMemo2", "AEGDecBtn", "AEGTagMemo1", "AEGEdit1", "AEGEncFBtn", "AEGEdit2", "AEGDenFBtn", "AEGTagEdit2"}},
        {Algorithm::Salsa,
         {"SALCMBFormt", "SALCMBKeyLen", "SALEditKey", "SALGenKeyBtn", "SALMemo1", "SALEncBtn", "SALMemo2", "SALDecBtn",
          "SALEdit1", "SALEncFBtn", "SALEdit2", "SALDenFBtn"}},
        {Algorithm::RSA,
         {"RSACMBKEYLEN", "RSACMBFormt", "RSACMBType", "RSAEditKey1", "RSAEditKey2", "RSAEditKey3", "RSAGenKeyBtn",
          "RSAImportKeyBtn", "RSAExportKeyBtn", "RSAMemo1", "RSAEncBtn", "RSAMemo2", "RSADecBtn", "RSAMemo3",
          "RSASgnBtn", "RSAMemo4", "RSAVerfBtn", "RSAEdit4", "RSASavFleBtn"}},
        {Algorithm::SHA3,
         {"SHACMBTYPE", "SHACMBFRMT", "SHACMBLEN", "SHAMemo1", "SHAHshBtn", "SHAMemo2", "SHAEdit1", "SHAHshFleBtn",
          "SHAMemo3"}},
    };
    for (const auto& [algorithm, expected] : orders) {
        m_window->showTab(MainWindow::MainTab::Encrypt);
        m_window->encryptTab()->showAlgorithm(algorithm);
        QWidget* page = m_window->encryptTab()->page(algorithm);
        QStringList reached;
        // Walks nextInFocusChain from the first expected control until the circular chain returns
        // to it. It collects only enabled, visible, named widgets on the page that take Tab focus.
        QWidget* first = control<QWidget>(qPrintable(expected.first()));
        QWidget* widget = first;
        do {
            const bool tabbable = (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisible()
                && !widget->objectName().isEmpty();
            if (tabbable && page->isAncestorOf(widget))
                reached << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != first);
        QCOMPARE(reached, expected);
    }
}

// Builds a full QApplication, unlike the GUI-less main, because the tests show real widgets.
QTEST_MAIN(PanelsTest)
#include "PanelsTest.moc"
