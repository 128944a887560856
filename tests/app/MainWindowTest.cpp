/*
 * Checks the main window and its companion windows as built in a fresh temporary start folder. It
 * covers the folders and history file created on construction, the caption fixed at first show,
 * the tab captions and their order, and the default size. It also checks how the status line, the
 * encrypt-all check box and the clock label respond to tab changes and time, the geometry stored
 * on closing, and that the secondary windows start hidden. Tabs are switched by real mouse clicks
 * on the tab bar, so the same signal path runs as when a person clicks.
 */
#include "app/ApplicationWindows.h"
#include "workbench/EncryptTab.h"
#include "workbench/AesGcmPanel.h"
#include "workbench/AesPanel.h"
#include "workbench/SpeckPanel.h"
#include "app/MainWindow.h"
#include "history/HistoryStore.h"
#include "history/HistoryTab.h"
#include "support/WidgetLookup.h"

#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using cryvault::testsupport::child;

// Clicks the centre of the tab's rectangle on the bar instead of setting the index, so the change
// goes through the bar's own mouse handling.
void clickTab(QTabWidget* tabs, int index)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}
} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartInAnEmptyFolder();
    void captionCarriesTheUserName();
    void tabsAndCaptions();
    void statusLineFollowsTheMainTabs();
    void encryptAllIsOnlyForFileCiphers();
    void clockTicks();
    void closingCapturesTheGeometry();
    void secondaryWindowsAreCreatedHidden();
};

void MainWindowTest::firstStartInAnEmptyFolder()
{
    QTemporaryDir root;
    MainWindow window(root.path());
    // Construction alone creates these folders under the start folder, before any show.
    for (const char* name : {"RecvFiles", "SendZip", "RecvUnZip"})
        QVERIFY2(QFileInfo(root.filePath(QLatin1String(name))).isDir(), name);
    // Before the first show, the caption is the bare name.
    QCOMPARE(window.windowTitle(), QString("Cryvault"));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Once shown, the caption gains an empty user field and a number, which must be below 150.
    static const QRegularExpression caption("^Cryvault - User:  - (\\d+)$");
    const auto match = caption.match(window.windowTitle());
    QVERIFY2(match.hasMatch(), qPrintable(window.windowTitle()));
    QVERIFY(match.captured(1).toInt() < 150);

    // A first start in an empty folder gets the 427x524 default size and clears the first-time
    // flag.
    QCOMPARE(window.width(), 427);
    QCOMPARE(window.height(), 524);
    QVERIFY(!window.state().FIRST_TIME_FLG);
    const EncryptTab* tab = window.encryptTab();
    // Fresh file field flags: plain is set for AES and AES GCM, while AES has no encrypted flag
    // and SPECK no plain flag.
    QVERIFY(tab->aesPanel()->fileFieldFlags().plain && tab->aesGcmPanel()->fileFieldFlags().plain);
    QVERIFY(!tab->aesPanel()->fileFieldFlags().encrypted && !tab->speckPanel()->fileFieldFlags().plain);
    QCOMPARE(child<QTabWidget>(window, "TabControl1")->currentIndex(), 0);
    QCOMPARE(window.encryptTab()->currentAlgorithm(), Algorithm::AES);
    // The status line keeps its first text, unless the history had to fall
    // back to a key file, which it says once.
    const bool fileKey = window.historyTab()->store().openReport().usesFileKey;
    QCOMPARE(child<QLabel>(window, "Label1")->text(), fileKey ? HistoryTab::fileKeyNotice() : QString("."));
    // The history file exists after the first start.
    QVERIFY(QFileInfo(root.filePath("EncrpHist.cds")).isFile());
}

void MainWindowTest::captionCarriesTheUserName()
{
    QTemporaryDir root;
    MainWindow window(root.path());
    // Set before the first show, so it goes into the caption built then.
    window.state().LOCAL_USER = "Ann";
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    static const QRegularExpression caption("^Cryvault - User:  - Ann (\\d+)$");
    QVERIFY2(caption.match(window.windowTitle()).hasMatch(), qPrintable(window.windowTitle()));

    // Later shows keep the caption of the first.
    const QString first = window.windowTitle();
    window.hide();
    window.show();
    QCOMPARE(window.windowTitle(), first);
}

void MainWindowTest::tabsAndCaptions()
{
    QTemporaryDir root;
    MainWindow window(root.path());
    auto* main = child<QTabWidget>(window, "TabControl1");
    auto* sub = child<QTabWidget>(window, "TabControl2");
    QVERIFY(main && sub);
    QStringList mainCaptions, subCaptions;
    for (int i = 0; i < main->count(); ++i)
        mainCaptions << main->tabText(i);
    for (int i = 0; i < sub->count(); ++i)
        subCaptions << sub->tabText(i);
    QCOMPARE(mainCaptions, (QStringList{"Select", "Encrypt", "History", "Share", "Options"}));
    QCOMPARE(subCaptions, (QStringList{"AES", "AES GCM", "SPECK", "Salsa", "RSA", "SHA3"}));
    // The page at index 1 is the window's encrypt tab object itself.
    QCOMPARE(main->widget(1), static_cast<QWidget*>(window.encryptTab()));
}

void MainWindowTest::statusLineFollowsTheMainTabs()
{
    QTemporaryDir root;
    MainWindow window(root.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The two paths differ so each tab's choice can be told apart: Encrypt (index 1) shows
    // PHOTO_PATH and Select (index 0) shows CURRFILE_PATH.
    window.state().CURRFILE_PATH = "/data/pictures/cat.png";
    window.state().PHOTO_PATH = "/data/notes.txt";
    auto* tabs = child<QTabWidget>(window, "TabControl1");
    auto* label = child<QLabel>(window, "Label1");

    clickTab(tabs, 1);
    QCOMPARE(label->text(), QString("/data/notes.txt"));
    // A message set after the tab change stays on through History and Options.
    window.setStatus("Encryption done");
    clickTab(tabs, 2); // History leaves the line as it is
    QCOMPARE(label->text(), QString("Encryption done"));
    clickTab(tabs, 4);
    QCOMPARE(label->text(), QString("Encryption done"));
    clickTab(tabs, 0);
    QCOMPARE(label->text(), QString("/data/pictures/cat.png"));
}

void MainWindowTest::encryptAllIsOnlyForFileCiphers()
{
    QTemporaryDir root;
    MainWindow window(root.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    clickTab(child<QTabWidget>(window, "TabControl1"), 1);
    auto* sub = child<QTabWidget>(window, "TabControl2");
    auto* encryptAll = child<QCheckBox>(window, "CHKENALL");
    QCOMPARE(encryptAll->text(), QString("Encrypt all Files in above List"));
    // Indexed by sub-tab: the first four enable encrypting the whole list, while RSA and SHA3 do
    // not.
    const bool expected[] = {true, true, true, true, false, false};
    // Forward and back again, so that each change of state is seen both ways.
    for (int i : {0, 1, 2, 3, 4, 5, 0, 5, 3, 4, 2}) {
        clickTab(sub, i);
        QCOMPARE(sub->currentIndex(), i);
        QVERIFY2(encryptAll->isEnabled() == expected[i], qPrintable(sub->tabText(i)));
    }
}

void MainWindowTest::clockTicks()
{
    QTemporaryDir root;
    MainWindow window(root.path());
    auto* clock = child<QLabel>(window, "Label2");
    // The label reads "." until the first tick.
    QCOMPARE(clock->text(), QString("."));
    QVERIFY(clock->alignment() & Qt::AlignRight);
    // Waits up to 5 seconds for the first tick.
    QTRY_VERIFY_WITH_TIMEOUT(clock->text() != ".", 5000);
    // The shown date carries the last two digits of the year.
    QVERIFY(clock->text().contains(QString::number(QDate::currentDate().year() % 100)));
}

void MainWindowTest::closingCapturesTheGeometry()
{
    QTemporaryDir root;
    MainWindow window(root.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.move(30, 40);
    window.resize(600, 500);
    // The spy counts the window's closed signal, which must fire exactly once for this close.
    QSignalSpy closed(&window, &MainWindow::closed);
    QVERIFY(window.close());
    QCOMPARE(closed.count(), 1);
    // The position is compared with where the window actually is, so the check holds wherever the
    // platform put it after the move.
    QCOMPARE(window.state().WINLEFT, window.x());
    QCOMPARE(window.state().WINTOP, window.y());
    QCOMPARE(window.state().WINWIDTH, 600);
    QCOMPARE(window.state().WINHEIGHT, 500);
}

void MainWindowTest::secondaryWindowsAreCreatedHidden()
{
    QTemporaryDir root;
    ApplicationWindows windows(root.path());
    // All five windows exist as soon as ApplicationWindows is built; each is top-level, has its
    // caption and is still hidden.
    const std::pair<QWidget*, const char*> expected[] = {
        {windows.viewFiles(), "View Files"},     {windows.displayFiles(), "Display Files"},
        {windows.help(), "Cryvault Help"},       {windows.gettingStarted(), "Getting Started"},
        {windows.selectStyle(), "Select Style"},
    };
    for (const auto& [window, caption] : expected) {
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString(caption));
        QVERIFY(window->isWindow());
        QVERIFY(!window->isVisible());
    }
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
