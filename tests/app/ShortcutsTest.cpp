// The main window's keyboard shortcuts: the keys reach the actions they name,
// also from a text field that would take the key for itself, the controls'
// tool tips name them, and no key is taken twice.
#include "app/ApplicationWindows.h"
#include "app/HelpWindow.h"
#include "app/MainWindow.h"
#include "core/Shortcuts.h"
#include "workbench/EncryptTab.h"
#include "workbench/SelectedFilesList.h"
#include "support/ScriptedDialogs.h"
#include "support/WidgetLookup.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using cryvault::testsupport::child;
using cryvault::testsupport::ScriptedDialogs;

// Declaration order matters here: root is built before windows, so root.path() names a folder that
// already exists when the windows are made, and windows is destroyed first, before the folder is
// removed.
struct Shown {
    QTemporaryDir root;
    ApplicationWindows windows{root.path()};
    Shown()
    {
        main().state().STRTTIPS_FLG = false;
        main().show();
        // The window is raised and activated so that it can take keyboard shortcuts; each test
        // that presses keys then waits with qWaitForWindowActive before its first press.
        main().activateWindow();
    }
    MainWindow& main() { return windows.mainWindow(); }
};

// A text field as some desktops make it: it claims every key a shortcut
// could want (Ctrl+E is "end of line" and Ctrl+D "delete" there).
class GreedyField : public QObject {
public:
    // Accepting a ShortcutOverride is how a widget tells Qt it wants the key for itself, so the
    // window's shortcut does not fire. Returning false still passes the event on to the field, so
    // the filter only adds that acceptance.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        return false;
    }
};

// QTest::keyClick takes the key and its modifiers separately, so the combination is split here;
// one press and one release go to target.
void press(QWidget* target, QKeyCombination keys)
{
    QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
}

} // namespace

// Each slot builds its own Shown, so no window carries state from one test into the next; init and
// cleanup only renew the scripted dialogs and the list of told messages.
class ShortcutsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ctrlAndADigitShowsThatTab();
    void textShortcutsWorkTheActivePanelEvenFromAGreedyField();
    void panelShortcutsWaitForTheEncryptTab();
    void fileShortcutsClickTheActivePanelsFileButtons_data();
    void fileShortcutsClickTheActivePanelsFileButtons();
    void ctrlOSelectsFilesFromAnyTab();
    void f1OpensHelpAtTheCurrentTab();
    void toolTipsNameTheShortcuts();
    void noKeyIsTakenTwice();

private:
    // Created fresh in init and dropped in cleanup, so a handler that one test installs, such as
    // onOpenFiles, does not reach the next test.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Text of every message delivered through onTell during the current test, at any severity; an
    // empty list shows that a shortcut ran without a complaint.
    QStringList m_told;
};

void ShortcutsTest::init()
{
    m_told.clear();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_dialogs->onTell = [this](DialogService::Severity, const QString& text) { m_told << text; };
}

void ShortcutsTest::cleanup()
{
    m_dialogs.reset();
}

void ShortcutsTest::ctrlAndADigitShowsThatTab()
{
    Shown shown;
    MainWindow& main = shown.main();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    auto* tabs = child<QTabWidget>(main, "TabControl1");
    // The tabs are visited out of order, including backwards, so every press must land on its own
    // tab; a key that only stepped to the next tab would fail.
    for (const int tab : {1, 4, 2, 0, 3}) {
        press(&main, Shortcuts::keys(Shortcuts::tab(tab))[0]);
        QCOMPARE(tabs->currentIndex(), tab);
    }
}

// Proves in two steps that the text keys reach the panel even when a field claims them. First it
// shows that the greedy filter alone swallows a shortcut in an ordinary window, then it shows that
// the main window still routes the same key to the AES panel.
void ShortcutsTest::textShortcutsWorkTheActivePanelEvenFromAGreedyField()
{
    GreedyField greedy;
    // The simulation holds: outside the main window such a field keeps the
    // key from a shortcut of its window.
    {
        // The inner block destroys this window and its children before the main window is built,
        // so the two never compete to be the active window.
        QWidget other;
        auto* field = new QLineEdit(&other);
        auto* action = new QAction(&other);
        action->setShortcut(Shortcuts::keys(Shortcut::EncryptText));
        other.addAction(action);
        QSignalSpy triggered(action, &QAction::triggered);
        field->installEventFilter(&greedy);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        field->setFocus();
        // A count of 0 shows that the greedy filter is enough to block a window shortcut. Without
        // this baseline, the later success in the main window would prove nothing.
        press(field, Shortcuts::keys(Shortcut::EncryptText)[0]);
        QCOMPARE(triggered.count(), 0);
    }

    Shown shown;
    MainWindow& main = shown.main();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // The tab is switched by its key rather than by showTab, so the AES panel becomes the active
    // panel for the text shortcuts.
    press(&main, Shortcuts::keys(Shortcut::Tab2)[0]);
    QWidget* aes = main.encryptTab()->page(Algorithm::AES);
    auto* key = child<QLineEdit>(*aes, "AEEdtKey");
    key->setText(QString(24, 'K'));
    key->installEventFilter(&greedy);
    child<QPlainTextEdit>(*aes, "AEMemo1")->setPlainText("Meet at noon");
    key->setFocus();
    // Focus must really sit in the greedy field; otherwise the press would never pass through the
    // override path under test.
    QCOMPARE(QApplication::focusWidget(), key);

    // The focused field accepts the override, yet the main window must still run the active
    // panel's encryption, which fills AEMemo2.
    press(key, Shortcuts::keys(Shortcut::EncryptText)[0]);
    const QString encrypted = child<QPlainTextEdit>(*aes, "AEMemo2")->toPlainText();
    QVERIFY(!encrypted.isEmpty());
    QVERIFY(encrypted != "Meet at noon");
    // The clear makes sure that any restored plaintext can only come from the decrypt shortcut.
    child<QPlainTextEdit>(*aes, "AEMemo1")->clear();
    press(key, Shortcuts::keys(Shortcut::DecryptText)[0]);
    QCOMPARE(child<QPlainTextEdit>(*aes, "AEMemo1")->toPlainText(), QString("Meet at noon"));
    // The key field kept its text: the key never reached it.
    QCOMPARE(key->text(), QString(24, 'K'));
    QCOMPARE(m_told, QStringList());
}

void ShortcutsTest::panelShortcutsWaitForTheEncryptTab()
{
    Shown shown;
    MainWindow& main = shown.main();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QWidget* aes = main.encryptTab()->page(Algorithm::AES);
    child<QLineEdit>(*aes, "AEEdtKey")->setText(QString(24, 'K'));
    child<QPlainTextEdit>(*aes, "AEMemo1")->setPlainText("Meet at noon");
    QSignalSpy encrypt(child<QPushButton>(*aes, "AEEncBtn"), &QPushButton::clicked);
    // With History showing, the AES panel is not the active panel. The encrypt key must therefore
    // do nothing, even though the key and the text are ready: the button spy stays at 0 and
    // AEMemo2 stays empty.
    main.showTab(MainWindow::MainTab::History);
    press(&main, Shortcuts::keys(Shortcut::EncryptText)[0]);
    QCOMPARE(encrypt.count(), 0);
    QVERIFY(child<QPlainTextEdit>(*aes, "AEMemo2")->toPlainText().isEmpty());
    // A disabled button is not clicked through its key either.
    main.showTab(MainWindow::MainTab::Encrypt);
    // Only the button is disabled while its tab is showing. This checks that the key goes through
    // the button's enabled state rather than calling the encryption directly.
    child<QPushButton>(*aes, "AEEncBtn")->setEnabled(false);
    press(&main, Shortcuts::keys(Shortcut::EncryptText)[0]);
    QVERIFY(child<QPlainTextEdit>(*aes, "AEMemo2")->toPlainText().isEmpty());
}

// Each row names the file buttons that the two file shortcuts must click on that algorithm's
// panel. An empty name means the shortcut must click no button at all there.
void ShortcutsTest::fileShortcutsClickTheActivePanelsFileButtons_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QString>("encryptFile");
    QTest::addColumn<QString>("decryptFile");
    QTest::newRow("AES") << int(Algorithm::AES) << "AEEncFBtn"
                         << "AEDenFBtn";
    QTest::newRow("AES GCM") << int(Algorithm::AESGCM) << "AEGEncFBtn"
                             << "AEGDenFBtn";
    QTest::newRow("SPECK") << int(Algorithm::SPECK) << "SPKEncFBtn"
                           << "SPKDenFBtn";
    QTest::newRow("Salsa") << int(Algorithm::Salsa) << "SALEncFBtn"
                           << "SALDenFBtn";
    // Hashing is the SHA-3 panel's encryption; it has nothing to decrypt.
    QTest::newRow("SHA3") << int(Algorithm::SHA3) << "SHAHshFleBtn"
                          << "";
    // RSA works on text only.
    QTest::newRow("RSA") << int(Algorithm::RSA) << ""
                         << "";
}

void ShortcutsTest::fileShortcutsClickTheActivePanelsFileButtons()
{
    QFETCH(int, algorithm);
    QFETCH(QString, encryptFile);
    QFETCH(QString, decryptFile);
    Shown shown;
    MainWindow& main = shown.main();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    main.showTab(MainWindow::MainTab::Encrypt);
    main.encryptTab()->showAlgorithm(Algorithm(algorithm));
    // Every push button on the panel gets a click counter keyed by its object name. A shortcut
    // that clicks the wrong button, or more than one, therefore shows up as an extra map entry.
    QList<QPushButton*> buttons = main.encryptTab()->page(Algorithm(algorithm))->findChildren<QPushButton*>();
    QMap<QString, int> clicks;
    for (QPushButton* button : buttons)
        connect(button, &QPushButton::clicked, this, [&clicks, button] { ++clicks[button->objectName()]; });
    press(&main, Shortcuts::keys(Shortcut::EncryptFile)[0]);
    QMap<QString, int> expected;
    // For RSA both names are empty, so expected stays empty and both presses must leave every
    // counter untouched.
    if (!encryptFile.isEmpty())
        expected[encryptFile] = 1;
    QCOMPARE(clicks, expected);
    press(&main, Shortcuts::keys(Shortcut::DecryptFile)[0]);
    // expected keeps the encrypt entry, so after the second press the AES row must read
    // {AEEncFBtn: 1, AEDenFBtn: 1}, with the first count unchanged.
    if (!decryptFile.isEmpty())
        expected[decryptFile] = 1;
    QCOMPARE(clicks, expected);
}

void ShortcutsTest::ctrlOSelectsFilesFromAnyTab()
{
    Shown shown;
    MainWindow& main = shown.main();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // The file is created on disk inside the temporary root, and the scripted open-files handler
    // returns its path instead of showing a dialog.
    const QString chosen = shown.root.filePath("letter.txt");
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    int asked = 0;
    m_dialogs->onOpenFiles = [&](const FileDialogRequest&) {
        ++asked;
        return QStringList{chosen};
    };
    // Starting from History proves the key works away from the Encrypt tab. Afterwards exactly one
    // request must have been made, the Encrypt tab must be showing and the chosen file must be
    // listed.
    main.showTab(MainWindow::MainTab::History);
    press(&main, Shortcuts::keys(Shortcut::SelectFiles)[0]);
    QCOMPARE(asked, 1);
    QCOMPARE(main.currentTab(), MainWindow::MainTab::Encrypt);
    QCOMPARE(main.encryptTab()->selectedFiles()->entries(), QStringList{chosen});
}

void ShortcutsTest::f1OpensHelpAtTheCurrentTab()
{
    Shown shown;
    MainWindow& main = shown.main();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    HelpWindow* help = shown.windows.help();
    // Showing a tab by key must not open help; only the Help key opens it, and with this tab
    // showing the topic it shows is 3.
    press(&main, Shortcuts::keys(Shortcut::Tab3)[0]);
    QVERIFY(!help->isVisible());
    press(&main, Shortcuts::keys(Shortcut::Help)[0]);
    QVERIFY(help->isVisible());
    QCOMPARE(help->shownTopic(), 3);
}

void ShortcutsTest::toolTipsNameTheShortcuts()
{
    Shown shown;
    MainWindow& main = shown.main();
    // Each pair is a control's object name and its exact tool tip, with the key in parentheses.
    // The SHA-3 hash buttons carry the encrypt keys.
    const std::pair<const char*, const char*> expected[] = {
        {"AEEncBtn", "Encrypt (Ctrl+E)"},
        {"AEDecBtn", "Decrypt (Ctrl+D)"},
        {"AEEncFBtn", "Encrypt file (Ctrl+Shift+E)"},
        {"AEDenFBtn", "Decrypt file (Ctrl+Shift+D)"},
        {"AEGEncBtn", "Encrypt (Ctrl+E)"},
        {"RSAEncBtn", "Encrypt (Ctrl+E)"},
        {"RSADecBtn", "Decrypt (Ctrl+D)"},
        {"SHAHshBtn", "Hash text (Ctrl+E)"},
        {"SHAHshFleBtn", "Hash file (Ctrl+Shift+E)"},
        {"TEOpnBtn", "Choose files and add them to the list (Ctrl+O)"},
        {"TEHelpBtn", "Help for this tab (F1)"},
        {"TSHelpBtn", "Help for this tab (F1)"},
        {"THelpBtn", "Help for this tab (F1)"},
    };
    for (const auto& [name, tip] : expected)
        QCOMPARE(child<QWidget>(main, name)->toolTip(), QString(tip));
    auto* tabs = child<QTabWidget>(main, "TabControl1");
    // Tab tips use the one-based digit: index 0 reads Ctrl+1 and index 4 reads Ctrl+5.
    QCOMPARE(tabs->tabToolTip(0), QString("Select (Ctrl+1)"));
    QCOMPARE(tabs->tabToolTip(1), QString("Encrypt (Ctrl+2)"));
    QCOMPARE(tabs->tabToolTip(4), QString("Options (Ctrl+5)"));
}

void ShortcutsTest::noKeyIsTakenTwice()
{
    Shown shown;
    MainWindow& main = shown.main();
    // Every key of the main window: actions and shortcuts of it and its
    // controls.
    QMap<QKeySequence, int> taken;
    // Counts every key sequence bound under the main window in one map keyed by sequence. Both
    // sources are counted: actions, which may hold several sequences each, and standalone
    // QShortcut objects.
    for (const QAction* action : main.findChildren<QAction*>()) {
        for (const QKeySequence& keys : action->shortcuts())
            ++taken[keys];
    }
    for (const QShortcut* shortcut : main.findChildren<QShortcut*>())
        ++taken[shortcut->key()];
    // Each table entry's key must be bound exactly once, and an action carrying the entry's
    // actionName must exist under the main window; that name is also the failure message.
    for (const Shortcuts::Entry& entry : Shortcuts::table()) {
        QCOMPARE(taken.value(QKeySequence(entry.keys)), 1);
        QVERIFY2(main.findChild<QAction*>(entry.actionName), entry.actionName);
    }
    // This final sweep also catches duplicate keys that are not in the table, printing the
    // clashing sequence.
    for (auto it = taken.cbegin(); it != taken.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key().toString()));
}

QTEST_MAIN(ShortcutsTest)
#include "ShortcutsTest.moc"
