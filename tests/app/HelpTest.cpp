/*
 * Checks the help and tips windows: the plain choice of a help topic and of a spot beside the main
 * window, the installed and translated texts, and how the windows behave when driven through their
 * buttons, list and text. Most tests build an ApplicationWindows over a fresh temporary start
 * folder, show its main window and reach child widgets by object name through child(), so renaming
 * a widget breaks the lookup here. HelpWindow and GettingStartedWindow are also built on their own
 * to test paging without a main window.
 */
#include "app/ApplicationWindows.h"
#include "app/GettingStartedWindow.h"
#include "app/HelpTopics.h"
#include "app/HelpWindow.h"
#include "app/MainWindow.h"
#include "app/Translations.h"
#include "app/WindowPlacement.h"
#include "support/WidgetLookup.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QTranslator>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

namespace {
using cryvault::testsupport::child;

// The heading of a help or tips text: the words the test looks for.
QString heading(const QTextBrowser* text)
{
    // Only the first line counts: a text whose plain form begins "  History\nThe list..." yields
    // "History", which the tests compare with HelpTopics::titles().
    return text->toPlainText().section('\n', 0, 0).trimmed();
}

// The windows of a fresh start folder, the main window shown without the
// start-up tips in front of it.
struct ShownWithoutTips {
    // Must stay declared before windows: members are built in declaration order, so the folder
    // exists when ApplicationWindows receives its path, and destroyed in reverse, so the windows
    // go before the folder is removed.
    QTemporaryDir root;
    ApplicationWindows windows{root.path()};
    ShownWithoutTips()
    {
        // Clearing the start-up tips flag before show() keeps the Getting Started window closed;
        // tipsShownAtStartWhenTheOptionSaysSo shows the flag is read when the main window is
        // shown.
        windows.mainWindow().state().STRTTIPS_FLG = false;
        windows.mainWindow().show();
    }
};

} // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void topicChoice_data();
    void topicChoice();
    void everyTopicAndPageIsInstalled();
    void helpOpensAtTheActiveTabsTopic();
    void viewerHelpThenTabHelp();
    void everyTabHasAWorkingHelpButton();
    void besideWindow_data();
    void besideWindow();
    void helpOpensBesideTheMainWindow();
    void secondaryWindowsAreNamedWindowsForAssistiveTechnology();
    void germanTopicsAndTipsAreShipped();
    void nextAndPreviousStepThroughTheTopics();
    void contentsTogglesTheList();
    void doubleClickGrowsTheText();
    void tipsPagerCycle();
    void tipsShownAtStartWhenTheOptionSaysSo();
};

// Rows cover each of the five tabs with every viewer/about combination, plus tab -1. Expected
// topic: tab index plus one (Options, index 4, gives 5); viewer gives 6; about gives 7 and beats
// viewer; no tab falls back to topic 1.
void HelpTest::topicChoice_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<bool>("about");
    QTest::addColumn<int>("topic");
    const char* tabs[] = {"Select", "Encrypt", "History", "Share", "Options"};
    for (int tab = 0; tab < 5; ++tab) {
        QTest::addRow("%s", tabs[tab]) << tab << false << false << tab + 1;
        QTest::addRow("%s, viewer", tabs[tab]) << tab << true << false << 6;
        QTest::addRow("%s, about", tabs[tab]) << tab << false << true << 7;
        QTest::addRow("%s, both: about wins", tabs[tab]) << tab << true << true << 7;
    }
    QTest::newRow("no tab") << -1 << false << false << 1;
}

void HelpTest::topicChoice()
{
    QFETCH(int, tab);
    QFETCH(bool, viewer);
    QFETCH(bool, about);
    QFETCH(int, topic);
    QCOMPARE(HelpTopics::chooseTopic(tab, viewer, about), topic);
}

void HelpTest::everyTopicAndPageIsInstalled()
{
    // Seven titles in topic order, so topic n has the title titles().at(n - 1).
    QCOMPARE(HelpTopics::titles(),
             (QStringList{"Select Files", "Cryvault", "History", "Share", "Options", "Display Files", "About"}));
    QSet<QString> texts;
    for (int topic = 1; topic <= HelpTopics::TopicCount; ++topic) {
        const QString text = HelpTopics::topicText(topic);
        QVERIFY2(!text.contains("not installed"), qPrintable(text));
        texts << text;
    }
    for (int page = 1; page <= HelpTopics::TipsPageCount; ++page) {
        const QString text = HelpTopics::tipsText(page);
        QVERIFY2(!text.contains("not installed"), qPrintable(text));
        texts << text;
    }
    // The set drops duplicates, so an equal size means each topic and tips page has a text of its
    // own rather than a shared one.
    QCOMPARE(texts.size(), HelpTopics::TopicCount + HelpTopics::TipsPageCount);
    // Topic 0, topic 8 and tips page 7 lie outside the valid ranges and give an empty string.
    QVERIFY(HelpTopics::topicText(0).isEmpty() && HelpTopics::topicText(8).isEmpty());
    QVERIFY(HelpTopics::tipsText(7).isEmpty());
}

void HelpTest::helpOpensAtTheActiveTabsTopic()
{
    ShownWithoutTips fixture;
    ApplicationWindows& windows = fixture.windows;
    MainWindow& main = windows.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    HelpWindow* help = windows.help();
    QCOMPARE(help->windowTitle(), QString("Cryvault Help"));
    QVERIFY(help);
    auto* text = child<QTextBrowser>(*help, "Memo1");
    QCOMPARE(text->accessibleName(), QString("Help text"));
    QCOMPARE(child<QListView>(*help, "ListBox1")->accessibleName(), QString("Topics"));

    const QStringList titles = HelpTopics::titles();
    auto* tabs = child<QTabWidget>(main, "TabControl1");
    // For each tab, showHelp() must show and select the topic numbered tab + 1, and the text's
    // heading must equal that topic's title.
    for (int tab = 0; tab < 5; ++tab) {
        tabs->setCurrentIndex(tab);
        main.showHelp();
        QVERIFY(help->isVisible());
        QCOMPARE(help->shownTopic(), tab + 1);
        QCOMPARE(heading(text), titles.at(tab));
        QCOMPARE(help->selectedTopic(), tab + 1);
    }
    // The tabs' own Help buttons open it too.
    help->hide();
    tabs->setCurrentIndex(4);
    auto* optionsHelp = child<QAbstractButton>(main, "TOpnHelpBtn");
    QVERIFY(optionsHelp->isEnabled());
    optionsHelp->click();
    QVERIFY(help->isVisible());
    QCOMPARE(help->shownTopic(), 5);
    // Display Files and the Select tab ask through their own handlers.
    help->hide();
    tabs->setCurrentIndex(0);
    child<QAbstractButton>(main, "TSHelpBtn")->click();
    QVERIFY(help->isVisible());
    QCOMPARE(help->shownTopic(), 1);
    help->hide();
    windows.displayFiles()->show();
    child<QAbstractButton>(*windows.displayFiles(), "DisplayHelpBtn")->click();
    QVERIFY(help->isVisible());
    QCOMPARE(help->shownTopic(), 6);
    windows.displayFiles()->hide();

    help->hide();
    // A request made before showHelp() wins once: About shows topic 7 although tab 0 is active,
    // and the pending request then falls back to ActiveTab, so the next showHelp() follows the tab
    // again.
    help->request(HelpWindow::Request::About);
    main.showHelp();
    QCOMPARE(help->shownTopic(), 7);
    QCOMPARE(help->pendingRequest(), HelpWindow::Request::ActiveTab);
}

void HelpTest::viewerHelpThenTabHelp()
{
    ShownWithoutTips fixture;
    ApplicationWindows& windows = fixture.windows;
    MainWindow& main = windows.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    child<QTabWidget>(main, "TabControl1")->setCurrentIndex(2);

    // The viewer's Help button shows topic 6 directly and leaves no request pending, so the
    // following showHelp() follows the History tab (index 2) and shows topic 3.
    auto* viewerHelp = child<QAbstractButton>(*windows.viewFiles(), "ViewHelpBtn");
    QVERIFY(viewerHelp->isEnabled());
    viewerHelp->click();
    QCOMPARE(windows.help()->shownTopic(), 6);
    QCOMPARE(windows.help()->pendingRequest(), HelpWindow::Request::ActiveTab);
    main.showHelp();
    QCOMPARE(windows.help()->shownTopic(), 3);
}

// The first tip promises a Help button on every tab; each opens its tab's topic.
void HelpTest::everyTabHasAWorkingHelpButton()
{
    ShownWithoutTips fixture;
    ApplicationWindows& windows = fixture.windows;
    MainWindow& main = windows.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    auto* tabs = child<QTabWidget>(main, "TabControl1");
    // Button names in tab order; the button at index i must open topic i + 1.
    const char* buttons[] = {"TSHelpBtn", "TEHelpBtn", "THelpBtn", "TShareHelpBtn", "TOpnHelpBtn"};
    for (int tab = 0; tab < 5; ++tab) {
        windows.help()->hide();
        tabs->setCurrentIndex(tab);
        auto* button = child<QAbstractButton>(main, buttons[tab]);
        QVERIFY2(button->isVisible() && button->isEnabled(), buttons[tab]);
        // The button has to sit inside its own tab page, not merely somewhere on the main window.
        QVERIFY(tabs->widget(tab)->isAncestorOf(button));
        QCOMPARE(button->accessibleName(), QString("Help"));
        button->click();
        QVERIFY(windows.help()->isVisible());
        QCOMPARE(windows.help()->shownTopic(), tab + 1);
    }
}

void HelpTest::besideWindow_data()
{
    // The Help window is 520 by 560 on a 1920 by 1050 work area; each row gives the main window's
    // rectangle and the top-left corner the Help window is expected at.
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QPoint>("placed");
    // The main window ends at 100 + 427 = 527, and 527 + 520 fits within 1920, so the Help window
    // starts at that edge with the same top.
    QTest::newRow("room on the right") << QRect(100, 80, 427, 524) << QPoint(527, 80);
    // 1400 + 427 = 1827 leaves 93 pixels on the right, too few for 520, so it goes left: 1400 -
    // 520 = 880.
    QTest::newRow("room on the left only") << QRect(1400, 80, 427, 524) << QPoint(880, 80);
    // Room on the left is 420 and on the right 1920 - 1420 = 500, both under 520; the right is
    // wider, so the window sits flush with the screen's right edge at 1920 - 520 = 1400.
    QTest::newRow("no room either side: the wider edge") << QRect(420, 80, 1000, 524) << QPoint(1400, 80);
    // At top 700 the 560-high window would end at 1260, past 1050, so it is raised to 1050 - 560 =
    // 490 while x stays 527.
    QTest::newRow("too low: moved up") << QRect(100, 700, 427, 300) << QPoint(527, 490);
}

void HelpTest::besideWindow()
{
    QFETCH(QRect, main);
    QFETCH(QPoint, placed);
    QCOMPARE(WindowPlacement::besideWindow(main, QSize(520, 560), QRect(0, 0, 1920, 1050)), placed);
}

void HelpTest::helpOpensBesideTheMainWindow()
{
    ShownWithoutTips fixture;
    ApplicationWindows& windows = fixture.windows;
    MainWindow& main = windows.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QRect screen = main.screen()->availableGeometry();
    main.resize(427, 524);
    main.move(screen.topLeft() + QPoint(20, 20));
    QCoreApplication::processEvents();
    // A Help window that fits beside it on this screen (the test screen may be small).
    HelpWindow* shown = windows.help();
    // Width is capped at the room right of the main window's frame less a 20-pixel margin, height
    // set to 300, so the no-overlap check can hold even on a small test screen.
    shown->resize(qMin(shown->width(), screen.right() - main.frameGeometry().right() - 20), 300);
    main.showHelp();
    HelpWindow* help = windows.help();
    QVERIFY(help->isVisible());
    QVERIFY2(!help->frameGeometry().intersects(main.frameGeometry()),
             qPrintable(
                 QString("help at %1,%2, main to %3").arg(help->x()).arg(help->y()).arg(main.frameGeometry().right())));
    // Moved by the user, it stays where it is for the next topic.
    const QPoint moved = help->pos() + QPoint(15, 10);
    help->move(moved);
    main.showHelp();
    QCOMPARE(help->pos(), moved);
}

void HelpTest::secondaryWindowsAreNamedWindowsForAssistiveTechnology()
{
    // The windows are never shown: role and name are checked on hidden windows.
    QTemporaryDir root;
    ApplicationWindows windows(root.path());
    QWidget* secondary[] = {windows.help(), windows.gettingStarted(), windows.displayFiles(), windows.viewFiles(),
                            windows.selectStyle()};
    for (QWidget* window : secondary) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Window);
        QVERIFY(!window->windowTitle().isEmpty());
        // The accessible name has to come from the window title, which must not be empty.
        QCOMPARE(face->text(QAccessible::Name), window->windowTitle());
    }
}

void HelpTest::germanTopicsAndTipsAreShipped()
{
    // The default locale is process-wide; it is saved here and restored before any check can fail,
    // so later tests see the original.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QStringList english;
    for (int topic = 1; topic <= HelpTopics::TopicCount; ++topic)
        english << HelpTopics::topicText(topic);
    QStringList german;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (int topic = 1; topic <= HelpTopics::TopicCount; ++topic)
        german << HelpTopics::topicText(topic);
    for (int page = 1; page <= HelpTopics::TipsPageCount; ++page)
        german << HelpTopics::tipsText(page);
    // English tips are read after the German ones so both lists hold topics first, then tips, and
    // index i names the same text in each.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (int page = 1; page <= HelpTopics::TipsPageCount; ++page)
        english << HelpTopics::tipsText(page);
    QLocale::setDefault(before);
    QCOMPARE(german.size(), english.size());
    for (int i = 0; i < german.size(); ++i) {
        QVERIFY2(!german.at(i).contains("not installed"), qPrintable(german.at(i)));
        // A few common German words must appear as whole words in each text, a cheap sign that the
        // German text was loaded and not the English one.
        QVERIFY2(german.at(i).contains(QRegularExpression("\\b(der|die|und|Sie)\\b")), qPrintable(german.at(i)));
    }
    // The Encrypt topic speaks of the memos as they stand: side by side.
    QVERIFY(!english.at(1).contains("upper") && !english.at(1).contains("lower"));
    QVERIFY(english.at(1).contains("left memo"));
}

void HelpTest::nextAndPreviousStepThroughTheTopics()
{
    // Built alone, with no parent, from a callable returning 0.
    HelpWindow help([] { return 0; }, nullptr);
    help.request(HelpWindow::Request::About);
    help.show();
    auto* text = child<QTextBrowser>(help, "Memo1");
    // About is topic 7, the last entry of the list.
    QCOMPARE(help.shownTopic(), 7);
    const QString about = text->toHtml();

    // "Next" on the last entry clears the selection and keeps the text.
    child<QPushButton>(help, "NextBtn")->click();
    // Zero stands for no selected topic.
    QCOMPARE(help.selectedTopic(), 0);
    QCOMPARE(text->toHtml(), about);

    // With nothing selected "Next" starts at the first topic.
    child<QPushButton>(help, "NextBtn")->click();
    QCOMPARE(help.selectedTopic(), 1);
    QCOMPARE(help.shownTopic(), 1);
    child<QPushButton>(help, "NextBtn")->click();
    QCOMPARE(help.shownTopic(), 2);
    QCOMPARE(heading(text), QString("Cryvault"));

    child<QPushButton>(help, "PreviousBtn")->click();
    QCOMPARE(help.shownTopic(), 1);
    const QString first = text->toHtml();
    // "Previous" on the first entry does nothing.
    child<QPushButton>(help, "PreviousBtn")->click();
    QCOMPARE(help.selectedTopic(), 1);
    QCOMPARE(text->toHtml(), first);
}

void HelpTest::contentsTogglesTheList()
{
    HelpWindow help([] { return 3; }, nullptr);
    help.show();
    auto* contents = child<QPushButton>(help, "ContentsBtn");
    auto* topics = child<QListView>(help, "ListBox1");
    // The topic list starts hidden; Contents shows it and the button's label flips to the opposite
    // action.
    QVERIFY(!topics->isVisible());
    QCOMPARE(contents->text(), QString("Contents"));
    contents->click();
    QVERIFY(topics->isVisible());
    QCOMPARE(contents->text(), QString("No Contents"));

    // Rows are zero-based and topics one-based, so clicking row 4 shows topic 5.
    QTest::mouseClick(topics->viewport(), Qt::LeftButton, {},
                      topics->visualRect(topics->model()->index(4, 0)).center());
    QCOMPARE(help.shownTopic(), 5);
    contents->click();
    QVERIFY(!topics->isVisible());
    QCOMPARE(contents->text(), QString("Contents"));
}

void HelpTest::doubleClickGrowsTheText()
{
    HelpWindow help([] { return 0; }, nullptr);
    help.show();
    auto* text = child<QTextBrowser>(help, "Memo1");
    const qreal before = text->font().pointSizeF();
    QTest::mouseDClick(text->viewport(), Qt::LeftButton);
    // Each double-click adds one point to the text's font size.
    QCOMPARE(text->font().pointSizeF(), before + 1);
    QTest::mouseDClick(text->viewport(), Qt::LeftButton);
    QCOMPARE(text->font().pointSizeF(), before + 2);
}

void HelpTest::tipsPagerCycle()
{
    GettingStartedWindow tips(nullptr);
    QCOMPARE(tips.windowTitle(), QString("Getting Started"));
    QVERIFY(tips.windowFlags() & Qt::WindowStaysOnTopHint);
    tips.show();
    auto* tip = child<QTextBrowser>(tips, "Memo1");
    QCOMPARE(tip->accessibleName(), QString("Tip"));
    // page() is the pager's position and shownPage() the page whose text is on screen; they part
    // right after the wrap below.
    QCOMPARE(tips.page(), 1);
    QCOMPARE(tips.shownPage(), 1);
    auto* next = child<QPushButton>(tips, "NextBtn");
    auto* back = child<QPushButton>(tips, "BackBtn");

    back->click(); // nothing before page 1
    QCOMPARE(tips.page(), 1);
    // Next steps through pages 2 to 6, each shown at once.
    for (int page = 2; page <= 6; ++page) {
        next->click();
        QCOMPARE(tips.page(), page);
        QCOMPARE(tips.shownPage(), page);
    }
    const QString last = tip->toHtml();
    // On page 6 "Next" starts over without changing the text; the following shows page 2.
    next->click();
    QCOMPARE(tips.page(), 1);
    QCOMPARE(tip->toHtml(), last);
    next->click();
    QCOMPARE(tips.shownPage(), 2);
    back->click();
    QCOMPARE(tips.shownPage(), 1);

    child<QPushButton>(tips, "CloseBtn")->click();
    QVERIFY(!tips.isVisible());
    tips.show(); // a new show starts at page 1
    QCOMPARE(tips.shownPage(), 1);
}

void HelpTest::tipsShownAtStartWhenTheOptionSaysSo()
{
    // A fresh folder and fresh windows each round, so the flag of one round cannot carry into the
    // other.
    for (const bool wanted : {true, false}) {
        QTemporaryDir root;
        ApplicationWindows windows(root.path());
        windows.mainWindow().state().STRTTIPS_FLG = wanted;
        windows.mainWindow().show();
        QVERIFY(QTest::qWaitForWindowExposed(&windows.mainWindow()));
        // With the flag on, showing the main window also shows Getting Started; with it off that
        // window stays hidden.
        QCOMPARE(windows.gettingStarted()->isVisible(), wanted);
    }
}

QTEST_MAIN(HelpTest)
#include "HelpTest.moc"
