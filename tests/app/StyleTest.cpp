/*
 * Checks the style catalogue and the ways a style is applied and stored. It covers the order and
 * count of the built-in looks and style files, and the file paths built from an index. It checks
 * that every reading colour pair has enough contrast, and that each installed file declares its
 * colours in a header and holds exactly the rules generated from them. It also checks that no
 * sheet makes Qt warn. Finally, the chooser window, the built-in list and the start-up choice must
 * each apply a sheet and keep its index across a restart. The application-wide sheet is shared
 * state, so cleanup empties it after every test.
 */
#include "app/ApplicationWindows.h"
#include "app/MainWindow.h"
#include "app/OptionsStore.h"
#include "app/OptionsTab.h"
#include "app/SelectStyleWindow.h"
#include "app/StyleApplier.h"
#include "app/StyleCatalogue.h"
#include "app/StyleGrid.h"
#include "core/ResourcePaths.h"
#include "support/WidgetLookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
using cryvault::testsupport::child;
using StyleCatalogue::Role;

// A function-local static, because the message handler is a plain function pointer with no
// captures; each check clears the list before its sheet.
QStringList& capturedWarnings()
{
    static QStringList warnings;
    return warnings;
}

// Keeps every message above debug and info level, that is warnings and worse.
void capture(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // The offscreen platform's own notices are not about the sheet.
    if (type != QtDebugMsg && type != QtInfoMsg && !message.startsWith("This plugin does not support"))
        capturedWarnings() << message;
}

// Empty when no Styles folder is found among the resources; the tests that need the folder check
// for that.
QString installedStyles()
{
    return ResourcePaths::locate(QStringLiteral("Styles"));
}

// An unreadable or missing file yields an empty string, which the callers treat as failure.
QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// One of every kind of control the sheets give rules for, shown so that the
// application's sheet is parsed and applied to each.
void polishSampleControls()
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget;
    tabs->addTab(new QLabel("label"), "one");
    tabs->addTab(new QWidget, "two");
    column->addWidget(tabs);
    column->addWidget(new QPushButton("push"));
    auto* tool = new QToolButton;
    tool->setText("tool");
    column->addWidget(tool);
    column->addWidget(new QLineEdit("line"));
    column->addWidget(new QPlainTextEdit("memo"));
    column->addWidget(new QCheckBox("check"));
    auto* combo = new QComboBox;
    combo->addItems({"a", "b"});
    column->addWidget(combo);
    column->addWidget(new QListView);
    column->addWidget(new QGroupBox("group"));
    auto* progress = new QProgressBar;
    progress->setValue(40);
    column->addWidget(progress);
    auto* disabled = new QPushButton("disabled");
    disabled->setEnabled(false);
    column->addWidget(disabled);
    // Showing the window, processing events and grabbing it forces polishing and painting, so a
    // sheet that cannot be parsed or applied warns here. The window and its children are destroyed
    // on return.
    window.show();
    QCoreApplication::processEvents();
    (void)window.grab();
}

// Returns one line for each reading pair whose foreground-on-background ratio is under 4.5:1, with
// the ratio to two decimals; the result is empty when every pair passes.
QString contrastProblems(const QString& name, const StyleCatalogue::Colours& colours)
{
    QStringList problems;
    for (const auto& pair : StyleCatalogue::ReadingPairs) {
        const double ratio = StyleCatalogue::contrastRatio(colours[pair.foreground], colours[pair.background]);
        // 4.5:1 is the usual minimum contrast for normal-size text.
        if (ratio < 4.5)
            problems << QString("%1: %2 on %3 is %4:1")
                            .arg(name, StyleCatalogue::roleName(pair.foreground),
                                 StyleCatalogue::roleName(pair.background))
                            .arg(ratio, 0, 'f', 2);
    }
    return problems.join('\n');
}
} // namespace

class StyleTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qApp->setStyleSheet(QString()); }
    void listsInOrder();
    void styleFilePaths_data();
    void styleFilePaths();
    void contrastRatioMatchesKnownValues();
    void builtInStylesAreLegible();
    void everyStyleFileIsLegibleAndDescribedByItsHeader();
    void everyStyleFileLoadsWithoutAWarning();
    void darkAndLightFollowTheirNames();
    void desktopSchemeLeadsUntilAStyleIsChosen();
    void missingStylesFolderChangesNothingButStoresTheIndex();
    void choosingAStyleFileAppliesAndStoresIt();
    void builtInListAppliesAndStores();
    void styleGridFits_data();
    void styleGridFits();
    void builtInNamesAreWholeAndStayPut_data();
    void builtInNamesAreWholeAndStayPut();
    void memoPlaceholdersFollowTheLook();
};

void StyleTest::listsInOrder()
{
    const QStringList builtIn = StyleCatalogue::builtInNames();
    QCOMPARE(builtIn,
             (QStringList{"Copper", "Coral", "Diamond", "Jet", "Emerald", "Vapor", "Sterling", "Radiant", "Coral 2"}));
    const QStringList& files = StyleCatalogue::styleFileNames();
    // There are 36 style files in a fixed order. Index 4 (Dark) and index 11 (Light) are the ones
    // desktopSchemeIndex returns later; 9 is one past the last built-in look.
    QCOMPARE(files.size(), 36);
    QCOMPARE(files.first(), QString("Air"));
    QCOMPARE(files.at(4), QString("Dark"));
    QCOMPARE(files.at(11), QString("Light"));
    QCOMPARE(files.at(21), QString("Diamond"));
    QCOMPARE(files.last(), QString("WedgewoodLight"));
    // A set of the same size means no file name appears twice.
    QCOMPARE(QSet<QString>(files.begin(), files.end()).size(), 36);
    QVERIFY(!StyleCatalogue::builtInColours(-1));
    QVERIFY(!StyleCatalogue::builtInColours(9));
    QVERIFY(StyleCatalogue::builtInSheet(9).isEmpty());
}

void StyleTest::styleFilePaths_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("path");
    // styleFilePath adds a separator only when the folder lacks one, then the name and ".qss". An
    // index outside 0..35 gives "".
    QTest::newRow("first") << "/opt/cv/Styles/" << 0 << "/opt/cv/Styles/Air.qss";
    QTest::newRow("no separator") << "/opt/cv/Styles" << 35 << "/opt/cv/Styles/WedgewoodLight.qss";
    QTest::newRow("past the end") << "/opt/cv/Styles/" << 36 << "";
    QTest::newRow("negative") << "/opt/cv/Styles/" << -1 << "";
}

void StyleTest::styleFilePaths()
{
    QFETCH(QString, folder);
    QFETCH(int, index);
    QFETCH(QString, path);
    QCOMPARE(StyleCatalogue::styleFilePath(folder, index), path);
}

void StyleTest::contrastRatioMatchesKnownValues()
{
    // Black on white is 21:1. The value is scaled by 100 and rounded first, so floating-point
    // error cannot fail the check.
    QCOMPARE(qRound(StyleCatalogue::contrastRatio(Qt::black, Qt::white) * 100), 2100);
    QCOMPARE(StyleCatalogue::contrastRatio(QColor("#777777"), QColor("#777777")), 1.0);
    // #767676 on white is the well-known 4.54:1, #777777 just under 4.5.
    QVERIFY(StyleCatalogue::contrastRatio(QColor("#767676"), Qt::white) >= 4.5);
    QVERIFY(StyleCatalogue::contrastRatio(QColor("#777777"), Qt::white) < 4.5);
}

void StyleTest::builtInStylesAreLegible()
{
    const QStringList names = StyleCatalogue::builtInNames();
    QSet<QString> looks;
    for (int i = 0; i < names.size(); ++i) {
        const auto colours = StyleCatalogue::builtInColours(i);
        QVERIFY(colours);
        const QString problems = contrastProblems(names.at(i), *colours);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // Each look is keyed by its window and highlight colour names. A set as large as the list
        // means no two looks share both colours.
        looks << (*colours)[Role::Window].name() + (*colours)[Role::Highlight].name();
    }
    QCOMPARE(looks.size(), names.size());
}

void StyleTest::everyStyleFileIsLegibleAndDescribedByItsHeader()
{
    const QString folder = installedStyles();
    QVERIFY2(!folder.isEmpty(), "no Styles folder among the resources");
    QSet<QString> looks;
    for (int i = 0; i < StyleCatalogue::styleFileNames().size(); ++i) {
        const QString path = StyleCatalogue::styleFilePath(folder, i);
        const QString sheet = readFile(path);
        QVERIFY2(!sheet.isEmpty(), qPrintable(path));
        const auto colours = StyleCatalogue::declaredColours(sheet);
        QVERIFY2(colours, qPrintable(path + ": a colour role is not declared"));
        const QString problems = contrastProblems(StyleCatalogue::styleFileNames().at(i), *colours);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // The rules use the declared colours and nothing else.
        const QString body = sheet.mid(sheet.indexOf("*/") + 2);
        const bool large = path.endsWith("Large.qss");
        QCOMPARE(body.trimmed(), StyleCatalogue::sheetFor(*colours, large).trimmed());
        looks << (*colours)[Role::Window].name() + (*colours)[Role::Highlight].name();
    }
    QCOMPARE(looks.size(), StyleCatalogue::styleFileNames().size());
}

void StyleTest::everyStyleFileLoadsWithoutAWarning()
{
    const QString folder = installedStyles();
    QVERIFY(!folder.isEmpty());
    // capture stays installed for the whole check, and the previous handler is put back at the
    // end.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    // The check itself: a broken sheet must be caught.
    capturedWarnings().clear();
    // A deliberately cut-off sheet proves the check can see warnings at all. Without one, silence
    // from the real sheets would mean nothing, so brokenCaught must be true.
    qApp->setStyleSheet("QWidget { color: ");
    polishSampleControls();
    const bool brokenCaught = !capturedWarnings().isEmpty();

    QStringList problems;
    for (int i = 0; i < StyleCatalogue::styleFileNames().size(); ++i) {
        capturedWarnings().clear();
        // A file that fails to load is listed as a problem, but its sample controls are still
        // polished. Every problem is reported together at the end instead of stopping at the
        // first.
        if (!StyleApplier::applyStyleFile(i, folder))
            problems << StyleCatalogue::styleFileNames().at(i) + ": not loaded";
        polishSampleControls();
        for (const QString& warning : capturedWarnings())
            problems << StyleCatalogue::styleFileNames().at(i) + ": " + warning;
    }
    // The nine built-in looks go through the same capture as the files.
    for (int i = 0; i < 9; ++i) {
        capturedWarnings().clear();
        QVERIFY(StyleApplier::applyBuiltIn(i));
        polishSampleControls();
        for (const QString& warning : capturedWarnings())
            problems << StyleCatalogue::builtInNames().at(i) + ": " + warning;
    }
    qInstallMessageHandler(previous);
    QVERIFY2(brokenCaught, "a broken sheet gave no warning: the check sees nothing");
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
}

void StyleTest::darkAndLightFollowTheirNames()
{
    const QString folder = installedStyles();
    // Indexes 4 and 11 are the Dark and Light files. Each must be dark or light in its window and
    // base colours, with text at the opposite end.
    const auto dark = StyleCatalogue::declaredColours(readFile(StyleCatalogue::styleFilePath(folder, 4)));
    const auto light = StyleCatalogue::declaredColours(readFile(StyleCatalogue::styleFilePath(folder, 11)));
    QVERIFY(dark && light);
    QVERIFY((*dark)[Role::Window].lightnessF() < 0.25);
    QVERIFY((*dark)[Role::Base].lightnessF() < 0.25);
    QVERIFY((*dark)[Role::Text].lightnessF() > 0.75);
    QVERIFY((*light)[Role::Window].lightnessF() > 0.9);
    QVERIFY((*light)[Role::Base].lightnessF() > 0.9);
    QVERIFY((*light)[Role::Text].lightnessF() < 0.25);
}

void StyleTest::desktopSchemeLeadsUntilAStyleIsChosen()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor("#202020"));
    QPalette light;
    light.setColor(QPalette::Window, QColor("#efefef"));
    QCOMPARE(StyleCatalogue::desktopSchemeIndex(dark), 4);
    QCOMPARE(StyleCatalogue::desktopSchemeIndex(light), 11);

    WorkingState state;
    state.STYLE_PATH = installedStyles();
    state.STYLE_INDEX = 0;
    state.STYLE_CHOSEN = false;
    // While STYLE_CHOSEN is false the stored index 0 is passed over, and the file matching the
    // desktop palette's scheme is applied. Once it is true, the stored index wins.
    StyleApplier::applyAtStart(state);
    const int desktop = StyleCatalogue::desktopSchemeIndex(QApplication::palette());
    QCOMPARE(qApp->styleSheet(), readFile(StyleCatalogue::styleFilePath(state.STYLE_PATH, desktop)));
    state.STYLE_CHOSEN = true;
    StyleApplier::applyAtStart(state);
    QCOMPARE(qApp->styleSheet(), readFile(StyleCatalogue::styleFilePath(state.STYLE_PATH, 0)));
}

void StyleTest::missingStylesFolderChangesNothingButStoresTheIndex()
{
    QTemporaryDir root;
    WorkingState state = WorkingState::forStartFolder(root.path());
    // This Styles folder does not exist inside the temporary root.
    state.STYLE_PATH = root.filePath("Styles/");
    OptionsStore store(root.path());
    store.LoadOptions(state);
    qApp->setStyleSheet("QLabel { color: #123456; }");
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    capturedWarnings().clear();
    SelectStyleWindow window(state, store, nullptr);
    // Choosing index 4 without the folder leaves the earlier sheet in place and gives no warning,
    // yet it stores the index. A fresh store on the same root then reads back both the index and
    // the chosen flag.
    window.chooseStyle(4);
    qInstallMessageHandler(previous);
    QCOMPARE(qApp->styleSheet(), QString("QLabel { color: #123456; }"));
    QVERIFY2(capturedWarnings().isEmpty(), qPrintable(capturedWarnings().join('\n')));
    QCOMPARE(state.STYLE_INDEX, 4);

    WorkingState restarted = WorkingState::forStartFolder(root.path());
    OptionsStore again(root.path());
    again.LoadOptions(restarted);
    QCOMPARE(restarted.STYLE_INDEX, 4);
    QVERIFY(restarted.STYLE_CHOSEN);
}

void StyleTest::choosingAStyleFileAppliesAndStoresIt()
{
    QTemporaryDir root;
    ApplicationWindows windows(root.path());
    MainWindow& main = windows.mainWindow();
    main.state().STRTTIPS_FLG = false;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    auto* styles = child<QToolButton>(main, "TOpnStylBtn");
    QVERIFY(styles->isEnabled());
    styles->click();
    SelectStyleWindow* chooser = windows.selectStyle();
    QVERIFY(chooser->isVisible());
    // The chooser opens just right of the main window's frame, at its fixed ShownHeight, and lists
    // all 36 files.
    QCOMPARE(chooser->x(), main.frameGeometry().left() + main.frameGeometry().width());
    QCOMPARE(chooser->height(), SelectStyleWindow::ShownHeight);
    auto* list = child<QListView>(*chooser, "ListBox1");
    QCOMPARE(list->accessibleName(), QString("Styles"));
    QCOMPARE(list->model()->rowCount(), 36);
    QCOMPARE(child<QPushButton>(*chooser, "CloseBtn")->accessibleName(), QString("Close"));

    const QModelIndex dark = list->model()->index(4, 0);
    // Clicking row 4 at its visual centre must apply that file's sheet and store index 4 in the
    // main window's state.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(dark).center());
    QCOMPARE(qApp->styleSheet(), readFile(StyleCatalogue::styleFilePath(main.state().STYLE_PATH, 4)));
    QCOMPARE(main.state().STYLE_INDEX, 4);

    child<QPushButton>(*chooser, "CloseBtn")->click();
    QVERIFY(!chooser->isVisible());
    main.close();

    // After a restart the index stored leads through the style files.
    qApp->setStyleSheet(QString());
    // The sheet was emptied before this second set of windows was built, so a matching sheet after
    // showing can only come from the stored index being applied at start.
    ApplicationWindows again(root.path());
    again.mainWindow().state().STRTTIPS_FLG = false;
    again.mainWindow().show();
    QVERIFY(QTest::qWaitForWindowExposed(&again.mainWindow()));
    QCOMPARE(again.mainWindow().state().STYLE_INDEX, 4);
    QCOMPARE(qApp->styleSheet(), readFile(StyleCatalogue::styleFilePath(main.state().STYLE_PATH, 4)));
}

void StyleTest::builtInListAppliesAndStores()
{
    QTemporaryDir root;
    WorkingState state = WorkingState::forStartFolder(root.path());
    OptionsStore store(root.path());
    store.LoadOptions(state);
    OptionsTab tab(state, store);
    auto* list = child<QListView>(tab, "ListBox4");
    QCOMPARE(list->accessibleName(), QString("Built-in styles"));
    QCOMPARE(list->model()->rowCount(), 9);
    // At 420 wide the nine built-in names lay out three to a row, which the checks on the first,
    // third and fourth entries confirm.
    tab.resize(420, 900);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    // Three columns: the fourth entry starts the second row.
    const QRect first = list->visualRect(list->model()->index(0, 0));
    const QRect third = list->visualRect(list->model()->index(2, 0));
    const QRect fourth = list->visualRect(list->model()->index(3, 0));
    QVERIFY2(third.top() == first.top() && third.left() > first.left(), "three entries on the first row");
    QVERIFY2(fourth.top() > first.top() && fourth.left() == first.left(), "the fourth starts the second row");

    // A built-in entry applies builtInSheet(3) itself, not a file, and stores 3 for a fresh store
    // on the same root to read back.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(3, 0)).center());
    QCOMPARE(qApp->styleSheet(), StyleCatalogue::builtInSheet(3));
    QCOMPARE(state.STYLE_INDEX, 3);
    WorkingState restarted = WorkingState::forStartFolder(root.path());
    OptionsStore again(root.path());
    again.LoadOptions(restarted);
    QCOMPARE(restarted.STYLE_INDEX, 3);
}

void StyleTest::styleGridFits_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("widest");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("height"); // nine names, rows of 20
    // From the rows: a cell may not reach the list's last pixel, so 270 holds only two 90-wide
    // cells, each (270 - 1) / 2 = 134 wide. Nine names in two columns need five rows of 20, a
    // height of 100. Three columns is the most, even at 700.
    QTest::newRow("wide: three, sharing the width") << 700 << 90 << 3 << 233 << 60;
    // The list wraps once a cell would reach its last pixel.
    QTest::newRow("exactly three") << 271 << 90 << 3 << 90 << 60;
    QTest::newRow("two fit") << 270 << 90 << 2 << 134 << 100;
    QTest::newRow("one fits") << 120 << 90 << 1 << 119 << 180;
    QTest::newRow("too narrow: the name keeps its width") << 60 << 90 << 1 << 90 << 180;
    // A width of 0, before layout, falls back to one column at the widest name's width.
    QTest::newRow("not laid out yet") << 0 << 90 << 1 << 90 << 180;
}

void StyleTest::styleGridFits()
{
    QFETCH(int, width);
    QFETCH(int, widest);
    QFETCH(int, columns);
    QFETCH(int, cellWidth);
    QFETCH(int, height);
    // Fits 9 names of height 20 into the given width, with the widest name as the smallest cell
    // width.
    const StyleGrid grid = StyleGrid::fit(width, widest, 9, 20);
    QCOMPARE(grid.columns, columns);
    QCOMPARE(grid.cell, QSize(cellWidth, 20));
    QCOMPARE(grid.height, height);
}

void StyleTest::builtInNamesAreWholeAndStayPut_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 200;
    QTest::newRow("default") << 420;
    QTest::newRow("wide") << 1280;
}

// Every name whole and in view, and the entries where they were after the
// pointer went over them (a click meant for one hits that one).
void StyleTest::builtInNamesAreWholeAndStayPut()
{
    QFETCH(int, width);
    QTemporaryDir root;
    WorkingState state = WorkingState::forStartFolder(root.path());
    OptionsStore store(root.path());
    OptionsTab tab(state, store);
    auto* list = child<QListView>(tab, "ListBox4");
    tab.resize(width, 900);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QCoreApplication::processEvents();
    const QFontMetrics metrics(list->font());
    QList<QRect> places;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        const QRect place = list->visualRect(index);
        const QString name = index.data().toString();
        // Each cell must be at least as wide as its size hint, so no name is cut short.
        QVERIFY2(
            place.width() >= list->sizeHintForIndex(index).width(),
            qPrintable(QString("%1: %2 < %3").arg(name).arg(place.width()).arg(list->sizeHintForIndex(index).width())));
        QVERIFY2(list->viewport()->rect().contains(place),
                 qPrintable(QString("%1 out of view: %2,%3 %4x%5 in %6x%7")
                                .arg(name)
                                .arg(place.x())
                                .arg(place.y())
                                .arg(place.width())
                                .arg(place.height())
                                .arg(list->viewport()->width())
                                .arg(list->viewport()->height())));
        places << place;
    }
    // The pointer passes over every entry. After the events are processed, every rectangle must be
    // unchanged, so hovering never reflows the grid.
    for (const QRect& place : places)
        QTest::mouseMove(list->viewport(), place.center());
    QCoreApplication::processEvents();
    for (int row = 0; row < places.size(); ++row)
        QCOMPARE(list->visualRect(list->model()->index(row, 0)), places.at(row));
}

// The memos draw their placeholder with the font of the look in force, not
// with that of a large look chosen earlier.
void StyleTest::memoPlaceholdersFollowTheLook()
{
    QTemporaryDir root;
    MainWindow main(root.path());
    main.state().STRTTIPS_FLG = false;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    auto* memo = child<QPlainTextEdit>(main, "AEMemo1");
    const qreal normal = memo->font().pointSizeF();
    QVERIFY(StyleApplier::applyStyleFile(5, StyleApplier::styleFolder(main.state().STYLE_PATH))); // BlackLarge
    QCoreApplication::processEvents();
    // The large file sets 11-point text on the memo and on its viewport, where the placeholder is
    // drawn. Applying built-in 0 afterwards must bring both back to the size read before.
    QCOMPARE(memo->font().pointSizeF(), 11.0);
    QCOMPARE(memo->viewport()->font().pointSizeF(), 11.0);
    QVERIFY(StyleApplier::applyBuiltIn(0));
    QCoreApplication::processEvents();
    QCOMPARE(memo->font().pointSizeF(), normal);
    QCOMPARE(memo->viewport()->font().pointSizeF(), normal);
}

QTEST_MAIN(StyleTest)
#include "StyleTest.moc"
