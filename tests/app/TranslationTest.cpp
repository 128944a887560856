/*
 * Checks that the German translation file is found by language and that installing it changes what
 * a person reads (button captions, accessible names, tab captions, panel messages). It also checks
 * that names read by files and peers stay as they are: the algorithm tab names, the window title
 * pattern, the app identifier, the options file name and the style file names. Removing the
 * translator brings English back. Translations::install returns false and changes nothing when no
 * file fits the locale.
 */
#include "app/MainWindow.h"
#include "app/OptionsStore.h"
#include "app/StyleCatalogue.h"
#include "app/Translations.h"
#include "support/WidgetLookup.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

namespace {
using cryvault::testsupport::child;
} // namespace

class TranslationTest : public QObject {
    Q_OBJECT
private slots:
    void theLanguagesFileIsFound();
    void germanChangesCaptionsButNotWireStrings();
    void installFollowsTheLocale();
};

void TranslationTest::theLanguagesFileIsFound()
{
    // An Austrian locale still leads to cryvault_de.qm, and a Finnish one to an empty name, so the
    // file is chosen by language, not by country.
    const QString german = Translations::applicationFile(QLocale(QLocale::German, QLocale::Austria));
    QVERIFY2(german.endsWith("/translations/cryvault_de.qm"), qPrintable(german));
    QVERIFY(Translations::applicationFile(QLocale(QLocale::Finnish, QLocale::Finland)).isEmpty());
}

void TranslationTest::germanChangesCaptionsButNotWireStrings()
{
    QTranslator german;
    // Load must succeed before the install; an empty file name from applicationFile would make it
    // fail.
    QVERIFY(german.load(Translations::applicationFile(QLocale(QLocale::German, QLocale::Germany))));
    QVERIFY(QCoreApplication::installTranslator(&german));
    {
        QTemporaryDir root;
        MainWindow window(root.path());
        window.state().STRTTIPS_FLG = false;
        auto* save = child<QToolButton>(window, "TOpnSavBtn");
        QCOMPARE(save->text(), QString("Speichern"));
        // The accessible name follows the translated caption, not the English source text.
        QCOMPARE(save->accessibleName(), QString("Speichern"));
        auto* tabs = child<QTabWidget>(window, "TabControl1");
        // The fifth tab holds the options page.
        QCOMPARE(tabs->tabText(4), QString("Optionen"));
        QCOMPARE(child<QCheckBox>(window, "CHKENALL")->text(), QString("Alle Dateien der obigen Liste verschlüsseln"));
        QCOMPARE(QCoreApplication::translate("SymmetricPanel", "You must Enter or Generate a Key."),
                 QString("Sie müssen einen Schlüssel eingeben oder erzeugen."));

        // What files and peers read stays as it is.
        auto* algorithms = child<QTabWidget>(window, "TabControl2");
        QStringList names;
        for (int i = 0; i < algorithms->count(); ++i)
            names << algorithms->tabText(i);
        // Every algorithm tab keeps its English name under the German translator.
        QCOMPARE(names, (QStringList{"AES", "AES GCM", "SPECK", "Salsa", "RSA", "SHA3"}));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Two spaces follow "User:" because no user name is set; the trailing digits may vary. The
        // pattern is static, so it is compiled only once.
        static const QRegularExpression caption("^Cryvault - User:  - \\d+$");
        QVERIFY2(caption.match(window.windowTitle()).hasMatch(), qPrintable(window.windowTitle()));
        // The identifier, the options file name and the style name are read by other programs or
        // files, so German must not alter them.
        QCOMPARE(window.state().TETHAPPOROF_TXT, QString("CryvaultApp1"));
        QCOMPARE(OptionsStore::fileName(), QString("Options.cds"));
        QCOMPARE(StyleCatalogue::styleFileNames().at(4), QString("Dark"));
        window.close();
    }
    QCoreApplication::removeTranslator(&german);
    QTemporaryDir root;
    MainWindow english(root.path());
    // With the translator gone, a new window shows the English caption again.
    QCOMPARE(child<QToolButton>(english, "TOpnSavBtn")->text(), QString("Save"));
}

void TranslationTest::installFollowsTheLocale()
{
    // No Finnish file exists, so install reports false and lookups still return the source text.
    QVERIFY(!Translations::install(*QCoreApplication::instance(), QLocale(QLocale::Finnish, QLocale::Finland)));
    QCOMPARE(QCoreApplication::translate("OptionsTab", "Save"), QString("Save"));
    QVERIFY(Translations::install(*QCoreApplication::instance(), QLocale(QLocale::German, QLocale::Switzerland)));
    QCOMPARE(QCoreApplication::translate("OptionsTab", "Save"), QString("Speichern"));
    QCOMPARE(QLocale().language(), QLocale::German);
}

QTEST_MAIN(TranslationTest)
#include "TranslationTest.moc"
