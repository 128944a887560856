/*
 * Checks the single line the main window shows a person after a failed or successful action, in
 * English and in German, matched against regex patterns. The Window fixture builds a MainWindow on
 * one temporary root and keeps a separate work folder for test files. It sends every ErrorReport
 * text to a list and presets the symmetric panels. Each Situation drives widgets by object name,
 * and press waits for any background file task. told takes the last report, else the status label.
 * messages swaps %DIR for the escaped work path before matching. A third test checks that every
 * listed library code gets the window's own wording, and different wording in German.
 */
#include "workbench/EncryptTab.h"
#include "app/MainWindow.h"
#include "app/Translations.h"
#include "core/CryptoMessages.h"
#include "core/ErrorReport.h"
#include "crypto/CryptoError.h"
#include "workbench/SymmetricPanel.h"
#include "support/WidgetLookup.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

// What the window tells a person in situations that went wrong (or right),
// in English and in German: one line naming the file and what to do, never
// the cipher library's own English.
namespace {

using cryvault::testsupport::child;

// Each panel gets up to a minute for its background file task to end before the QTRY check fails.
constexpr int TaskTimeoutMs = 60000;

// Members are built in declaration order, so root exists before window is built with its path. On
// destruction the window goes first, before both folders.
struct Window {
    QTemporaryDir root;
    QTemporaryDir work;
    MainWindow window{root.path()};
    // Holds every report the sink receives, oldest first.
    QStringList errors;

    Window()
    {
        // The lambda captures this, so the destructor clears the sink; otherwise a later report
        // would write into a destroyed Window.
        ErrorReport::setSinkForTesting([this](const QString& text) { errors << text; });
        window.state().USEENCEXT_FLG = false;
        // As at the window's first show; SPECK on 32-bit words, four key words.
        window.encryptTab()->presetSymmetricPanels();
        // The cast assumes the SPECK page is a SymmetricPanel; the same holds for every page cast
        // below.
        auto* speck = static_cast<SymmetricPanel*>(window.encryptTab()->page(Algorithm::SPECK));
        speck->modeSelector()->setCurrentIndex(1);
        speck->keyLengthSelector()->setCurrentIndex(4);
    }
    ~Window() { ErrorReport::setSinkForTesting({}); }

    // Brings the algorithm's tab forward and returns its panel, so a situation can change the mode
    // or key length.
    SymmetricPanel* show(Algorithm algorithm)
    {
        window.encryptTab()->showAlgorithm(algorithm);
        return static_cast<SymmetricPanel*>(window.encryptTab()->page(algorithm));
    }
    QLineEdit* field(const char* name) { return child<QLineEdit>(window, name); }
    // Paths live in the work folder, which the expected patterns name as %DIR.
    QString path(const QString& name) const { return work.filePath(name); }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        // On failure QVERIFY records it and returns from write only; the situation goes on without
        // the file.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Presses a button and waits for a file operation it started to end.
    void press(const char* button)
    {
        // The clicked button may belong to any of the four panels, so each one is waited for. A
        // panel with no task running passes at once.
        child<QPushButton>(window, button)->click();
        for (Algorithm algorithm : {Algorithm::AES, Algorithm::AESGCM, Algorithm::SPECK, Algorithm::Salsa}) {
            auto* panel = static_cast<SymmetricPanel*>(window.encryptTab()->page(algorithm));
            QTRY_VERIFY_WITH_TIMEOUT(!panel->fileTaskRunning(), TaskTimeoutMs);
        }
    }
    // The last thing the person was told: a report, else the status line.
    QString told() const { return errors.isEmpty() ? child<QLabel>(window, "Label1")->text() : errors.last(); }
};

using Situation = std::function<void(Window&)>;

} // namespace

// Registering the std::function type lets it be a QTest data column.
Q_DECLARE_METATYPE(Situation)

class WindowMessagesTest : public QObject {
    Q_OBJECT
private slots:
    void messages_data();
    void messages();
    void libraryCodesHaveTheWindowsOwnWords();
};

void WindowMessagesTest::messages_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<QString>("expected"); // a pattern; %DIR the work folder

    struct Row {
        const char* name;
        Situation situation;
        const char* english;
        const char* german;
    };
    // Each row pairs one situation with an English and a German pattern. The German ones use .*
    // where only a key word of the sentence is pinned.
    const Row rows[] = {
        {"SPECK text, empty key",
         [](Window& w) {
             w.show(Algorithm::SPECK);
             // The key is cleared while the text box holds input, so the key check is what fails.
             w.field("SPKEditKey")->clear();
             child<QPlainTextEdit>(w.window, "SPKMemo1")->setPlainText("hello");
             w.press("SPKEncBtn");
         },
         "^You must Enter or Generate a Key\\.$", "^Sie müssen einen Schlüssel eingeben oder erzeugen\\.$"},
        {"AES text, key of the wrong length",
         [](Window& w) {
             w.show(Algorithm::AES);
             // Five characters against the 24 the preset AES key length needs; the message states
             // that length.
             w.field("AEEdtKey")->setText("short");
             child<QPlainTextEdit>(w.window, "AEMemo1")->setPlainText("hello");
             w.press("AEEncBtn");
         },
         "^The key must be 24 characters long: generate a key or choose the key length that fits it\\.$",
         "^Der Schlüssel muss 24 Zeichen lang sein: .*Schlüssellänge.*\\.$"},
        {"AES text, wrong key",
         [](Window& w) {
             auto* panel = w.show(Algorithm::AES);
             // ECB mode; after encrypting with one generated key, a second key is generated before
             // decrypting, so decryption uses a key that does not match.
             panel->modeSelector()->setCurrentText("ECB");
             w.press("AEGenKeyBtn");
             child<QPlainTextEdit>(w.window, "AEMemo1")->setPlainText("a secret text longer than a block");
             w.press("AEEncBtn");
             w.press("AEGenKeyBtn");
             w.press("AEDecBtn");
         },
         "^The text cannot be decrypted: the text or the key is wrong\\.$",
         "^Der Text lässt sich nicht entschlüsseln: der Text oder der Schlüssel ist falsch\\.$"},
        {"GCM file, empty tag field",
         [](Window& w) {
             w.show(Algorithm::AESGCM);
             w.press("AEGGenKeyBtn");
             // A one-byte file with no tag; the message names the full path of the file to
             // decrypt.
             w.write("a.enc", "x");
             w.field("AEGEdit2")->setText(w.path("a.enc"));
             w.field("AEGTagEdit2")->clear();
             w.press("AEGDenFBtn");
         },
         "^Enter the tag file made with %DIR/a\\.enc in the tag field\\.$",
         "^Geben Sie im Feld für die Tag-Datei die Tag-Datei zu %DIR/a\\.enc an\\.$"},
        {"SPECK file, missing file",
         [](Window& w) {
             w.show(Algorithm::SPECK);
             // A 16-character key makes the key check pass, so the missing input file is what gets
             // reported.
             w.field("SPKEditKey")->setText("0123456789abcdef");
             w.field("SPKEdit1")->setText(w.path("gone.txt"));
             w.press("SPKEncFBtn");
         },
         "^The file %DIR/gone\\.txt does not exist: double-click the file field to choose another\\.$",
         "^Die Datei %DIR/gone\\.txt gibt es nicht: .*Doppelklick.*\\.$"},
        {"AES decrypt, empty plain field",
         [](Window& w) {
             w.show(Algorithm::AES);
             w.press("AEGenKeyBtn");
             // 1500 bytes appear as "1.5 kB": 1500 / 1000 = 1.5, with one decimal. Under German
             // the default locale gives "1,5".
             w.write("report.pdf", QByteArray(1500, 'r'));
             w.field("AEEdit1")->setText(w.path("report.pdf"));
             w.field("AEEdit2")->setText(w.path("report.pdf.enc"));
             w.press("AEEncFBtn");
             // With the plain field empty, the output becomes the input name plus ".dec", which
             // the QVERIFY at 248 checks on disk.
             w.field("AEEdit1")->clear();
             w.press("AEDenFBtn");
             QVERIFY(QFile::exists(w.path("report.pdf.enc.dec")));
         },
         "^Decrypted report\\.pdf\\.enc → report\\.pdf\\.enc\\.dec \\(1\\.5 kB in \\d+\\.\\d s\\)$",
         "^report\\.pdf\\.enc entschlüsselt → report\\.pdf\\.enc\\.dec \\(1,5 kB in \\d+,\\d s\\)$"},
        {"AES encrypt file, missing file",
         [](Window& w) {
             w.show(Algorithm::AES);
             w.press("AEGenKeyBtn");
             // Only the input field is set; the missing file is reported before any output name
             // matters.
             w.field("AEEdit1")->setText(w.path("gone.txt"));
             w.press("AEEncFBtn");
         },
         "^The file %DIR/gone\\.txt does not exist: double-click the file field to choose another\\.$",
         "^Die Datei %DIR/gone\\.txt gibt es nicht: .*Doppelklick.*\\.$"},
        {"AES encrypt file, success",
         [](Window& w) {
             w.show(Algorithm::AES);
             w.press("AEGenKeyBtn");
             // 12400 bytes give 12400 / 1000 = 12.4, so the pattern expects "12.4 kB" in English
             // and "12,4 kB" in German.
             w.write("report.pdf", QByteArray(12400, 'r'));
             w.field("AEEdit1")->setText(w.path("report.pdf"));
             w.field("AEEdit2")->setText(w.path("report.pdf.enc"));
             w.press("AEEncFBtn");
         },
         "^Encrypted report\\.pdf → report\\.pdf\\.enc \\(12\\.4 kB in \\d+\\.\\d s\\)$",
         "^report\\.pdf verschlüsselt → report\\.pdf\\.enc \\(12,4 kB in \\d+,\\d s\\)$"},
    };
    // All English rows come first, then all German ones; row names start with "en" or "de".
    for (bool german : {false, true})
        for (const Row& row : rows)
            QTest::addRow("%s, %s", german ? "de" : "en", row.name)
                << german << row.situation << QString::fromUtf8(german ? row.german : row.english);
}

void WindowMessagesTest::messages()
{
    QFETCH(bool, german);
    QFETCH(Situation, situation);
    QFETCH(QString, expected);
    QTranslator translator;
    // The default locale is captured so it can be restored once the window is gone.
    const QLocale before;
    if (german) {
        const QLocale locale(QLocale::German, QLocale::Germany);
        QVERIFY(translator.load(Translations::applicationFile(locale)));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // The default locale controls the decimal comma in the size and time of the success
        // messages.
        QLocale::setDefault(locale);
    } else {
        // English is set explicitly so the dot patterns don't depend on the machine's locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Held by unique_ptr so the window is destroyed at 298, while the translator is still
    // installed and before the locale is reset.
    auto w = std::make_unique<Window>();
    situation(*w);
    const QString told = w->told();
    // The path is escaped because it is pasted into a regex, and it is read before reset, which
    // deletes the work folder.
    const QString dir = QRegularExpression::escape(w->work.path());
    w.reset();
    QLocale::setDefault(before);
    // In English rows the translator was never installed, so removing it changes nothing.
    QCoreApplication::removeTranslator(&translator);
    // replace edits expected in place; on a mismatch the failure shows the exact text that was
    // told.
    QVERIFY2(QRegularExpression(expected.replace("%DIR", dir)).match(told).hasMatch(),
             qPrintable(QString("told \"%1\"").arg(told)));
}

// Every code the window's panels can meet has its own words, in German too:
// none falls back to the library's English.
void WindowMessagesTest::libraryCodesHaveTheWindowsOwnWords()
{
    // Every code is wrapped with the same marker text, so any message that passes the library text
    // through would show "library text".
    const std::int32_t codes[] = {-1,   -2,   -3,   -203, -12,  -17,  -18,  -19,  -20,  -21,  -22,  -23,
                                  -24,  -25,  -26,  -27,  -106, -200, -205, -206, -207, -208, -209, -210,
                                  -211, -212, -314, -320, -500, -600, -604, -605, -606, -607, -608, -609};
    QTranslator translator;
    // The file is loaded here but installed only after the first loop, so the first list is pure
    // English.
    QVERIFY(translator.load(Translations::applicationFile(QLocale(QLocale::German, QLocale::Germany))));
    QStringList english;
    for (std::int32_t code : codes)
        english << CryptoMessages::userText(cryvault::ECryptoPack(code, "library text", 16));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QStringList german;
    for (std::int32_t code : codes)
        german << CryptoMessages::userText(cryvault::ECryptoPack(code, "library text", 16));
    QCoreApplication::removeTranslator(&translator);
    for (int i = 0; i < german.size(); ++i) {
        const QString code = QString::number(codes[i]);
        // No English message may echo the library text or begin with the library's own phrasing.
        QVERIFY2(!english.at(i).contains("library text") && !english.at(i).startsWith("The cipher library"),
                 qPrintable(code + ": " + english.at(i)));
        // Every code's German text must differ from its English one, which catches an untranslated
        // entry.
        QVERIFY2(german.at(i) != english.at(i), qPrintable(code + ": " + german.at(i)));
    }
}

QTEST_MAIN(WindowMessagesTest)
#include "WindowMessagesTest.moc"
