/*
 * Drives ViewFilesWindow end to end: each test writes real files into a temporary directory, asks
 * the window to show, play or view them, and then inspects the tabs, the photo and text views, the
 * media player and the status line. Picture and text loads finish later and announce themselves
 * through pictureShown and textShown, so the tests wait on those signals or poll isLoading before
 * checking results. Media tests poll the player with timeouts because loading happens in the
 * background, and skip the audible part when no sound output exists. TextFileContent::decode is
 * also checked on its own against a table of encodings.
 */
#include "browser/FileTypeCatalogue.h"
#include "viewers/MediaControls.h"
#include "viewers/PhotoView.h"
#include "viewers/TextFileContent.h"
#include "viewers/ViewFilesWindow.h"
#include "support/TestPictures.h"
#include "support/WidgetLookup.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QLabel>
#include <QMediaDevices>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

using cryvault::testsupport::child;

// Writes bytes to path, replacing any existing file; true only if the open succeeds and every byte
// is written, so a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Appends value in little-endian byte order whatever the host order is, as the WAV header fields
// and PCM samples below require.
template<typename T>
void append(QByteArray& out, T value)
{
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// A mono 16-bit PCM WAV file with a 440 Hz tone.
QByteArray toneWav(int milliseconds)
{
    // Sample rate in Hz; samples is the whole number of frames, e.g. 600 ms gives 8000 * 600 /
    // 1000 = 4800 samples, which is 9600 bytes of data.
    constexpr quint32 rate = 8000;
    const quint32 samples = rate * static_cast<quint32>(milliseconds) / 1000;
    QByteArray data;
    for (quint32 i = 0; i < samples; ++i)
        append(data, static_cast<qint16>(8000 * std::sin(2 * M_PI * 440 * i / rate)));
    QByteArray wav("RIFF");
    // The RIFF size counts everything after this field: 4 bytes of "WAVE", the 24-byte fmt chunk
    // and the 8-byte data header make 36, plus the sample bytes.
    append(wav, static_cast<quint32>(36 + data.size()));
    wav += "WAVEfmt ";
    // Size of the fmt chunk body for plain PCM.
    append(wav, quint32(16));
    append(wav, quint16(1)); // PCM
    append(wav, quint16(1)); // mono
    append(wav, rate);
    // Byte rate, then block align, then bits per sample: one channel of 2-byte samples gives rate
    // * 2 bytes per second and 2 bytes per frame.
    append(wav, rate * 2);
    append(wav, quint16(2));
    append(wav, quint16(16));
    wav += "data";
    append(wav, static_cast<quint32>(data.size()));
    // The 44-byte header precedes the samples; for 600 ms the result is 44 + 9600 = 9644 bytes.
    return wav + data;
}

// True for every status in which the player holds the media; EndOfMedia counts because a short
// tone may already have finished when the test polls.
bool mediaLoaded(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferingMedia
        || status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::EndOfMedia;
}

// dir must stay the first member: the path members are initialised in declaration order and each
// calls dir.filePath. The directory and its files go away with the object.
struct Files {
    QTemporaryDir dir;
    QString picture = dir.filePath("cat picture.png");
    QString text = dir.filePath("notes.txt");
    QString sound = dir.filePath("tone.wav");

    // The results of save and writeFile are not checked here, so a test that depends on a file
    // fails later at its own assertions.
    Files()
    {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        // Paints the top-left 320 x 240 quarter yellow over the dark cyan fill, so pixel (10, 10)
        // is yellow and a wrongly oriented load would show another colour there.
        QPainter(&image).fillRect(0, 0, 320, 240, Qt::yellow);
        image.save(picture);
        // Two CRLF-ended lines, an empty line and a last line with no newline give four blocks
        // once shown. The literal is split after the hex escape because a following hex digit such
        // as b would otherwise be read as part of the escape.
        writeFile(text,
                  "  indented\tline\r\nno\xC2\xA0"
                  "break space \r\n\r\nlast");
        // 600 ms of tone, checked later against the player's reported duration.
        writeFile(sound, toneWav(600));
    }
};

} // namespace

class ViewFilesWindowTest : public QObject {
    Q_OBJECT
private slots:
    void decodesTextFiles_data();
    void decodesTextFiles();
    void captionTabsAndButtons();
    void pictureLoadsAndDoubleClickTogglesItsSize();
    void unreadablePictureSaysSo();
    void tiffShowsAndPsdSaysWhyNot();
    void textShowsTheLinesUnchanged();
    void newerTextSupersedesAnOlderOne();
    void soundLoadsAndPlays();
    void closingStopsPlayback();
    void doubleClickOrSpaceTogglesPlayback();
    void mediaControlsDriveThePlayer();
    void aFileThatCannotPlaySaysSo();
    void eachTabShowsItsOwnPath();
    void viewFileChoosesTheTabByKind();
};

// Each row pairs raw file bytes with the text decode must return: line endings become \n,
// byte-order marks are dropped, UTF-16 is read when its mark is present, bytes that are not valid
// UTF-8 are read as Windows-1252, and blanks stay as they are.
void ViewFilesWindowTest::decodesTextFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii lines") << QByteArray("a\nb\n") << QString("a\nb\n");
    QTest::newRow("crlf and cr") << QByteArray("a\r\nb\rc") << QString("a\nb\nc");
    QTest::newRow("utf-8") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC") << QString::fromUtf8("caf\u00E9 \u20AC");
    QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBFx") << QString("x");
    // The explicit size 6 keeps the embedded zero bytes, which the char-pointer constructor would
    // stop at.
    QTest::newRow("utf-16le with bom") << QByteArray("\xFF\xFEh\0i\0", 6) << QString("hi");
    QTest::newRow("windows-1252") << QByteArray("caf\xE9 \x80 \x93q\x94")
                                  << QString::fromUtf8("caf\u00E9 \u20AC \u201Cq\u201D");
    QTest::newRow("blanks kept") << QByteArray("  \t x  \n") << QString("  \t x  \n");
    // An empty file decodes to empty text.
    QTest::newRow("empty") << QByteArray() << QString();
}

void ViewFilesWindowTest::decodesTextFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(TextFileContent::decode(bytes), text);
}

void ViewFilesWindowTest::captionTabsAndButtons()
{
    // Checks construction alone, with no file loaded: title, tab captions and their order,
    // accessible names, tabs placed below the pages, the three buttons and a read-only text view.
    ViewFilesWindow window;
    QCOMPARE(window.windowTitle(), QString("View Files"));
    QVERIFY(window.isWindow());
    auto* tabs = child<QTabWidget>(window, "ViewTabs");
    QVERIFY(tabs);
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    QCOMPARE(captions, (QStringList{"Photos", "Text", "Multimedia"}));
    QCOMPARE(tabs->widget(0)->accessibleName(), QString("Photos"));
    QCOMPARE(tabs->widget(1)->accessibleName(), QString("Text"));
    QCOMPARE(child<QWidget>(window, "MediaView")->accessibleName(), QString("Multimedia"));
    QCOMPARE(tabs->tabPosition(), QTabWidget::South);
    // QVERIFY2 reports the object name when a button is missing, so the failing entry of the loop
    // can be identified.
    for (const auto& [name, caption] :
         {std::pair{"ViewSelectBtn", "Select"}, std::pair{"ViewCloseBtn", "Close"}, std::pair{"ViewHelpBtn", "Help"}}) {
        auto* button = child<QPushButton>(window, name);
        QVERIFY2(button, name);
        QCOMPARE(button->text(), QString(caption));
        QCOMPARE(button->accessibleName(), QString(caption));
    }
    auto* status = child<QLabel>(window, "ViewStatus");
    QVERIFY(status);
    QCOMPARE(status->accessibleName(), QString("Viewed file"));
    QVERIFY(window.textView()->isReadOnly());
}

void ViewFilesWindowTest::pictureLoadsAndDoubleClickTogglesItsSize()
{
    Files files;
    ViewFilesWindow window;
    // The viewport is narrower than 427 pixels, so the fitted picture is smaller than 640 x 480
    // and the fitted and actual sizes differ.
    window.resize(427, 524);
    window.show();
    // Waiting for exposure gives the viewport its real size before the fitted size is measured.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The spy is made before showPicture because the load finishes later and its signal must not
    // be missed.
    QSignalSpy shown(&window, &ViewFilesWindow::pictureShown);
    window.showPicture(files.picture);
    // Tab and status change at once, before the picture has loaded.
    QCOMPARE(window.currentTab(), ViewFilesWindow::Tab::Photos);
    QCOMPARE(window.statusText(), files.picture);
    QVERIFY(shown.wait(5000));
    PhotoView* photo = window.photoView();
    QCOMPARE(photo->picture().size(), QSize(640, 480));
    QCOMPARE(photo->picture().pixelColor(10, 10), QColor(Qt::yellow));

    // Fitted: the whole picture inside the area, its proportions kept.
    const QSize area = photo->viewport()->size();
    // Fitted means both sides fit in the viewport and at least one of them touches its edge.
    QSize drawn = photo->shownSize();
    QVERIFY(photo->isFitted());
    QVERIFY2(drawn.width() <= area.width() && drawn.height() <= area.height(), "fitted picture overflows");
    QVERIFY(drawn.width() == area.width() || drawn.height() == area.height());
    // Proportions are kept within rounding: width * 480 and height * 640 may differ by at most one
    // pixel of height; e.g. width 425 gives exact height 318.75, and 319 makes 204000 against
    // 204160, a gap of 160.
    QVERIFY(std::abs(drawn.width() * 480 - drawn.height() * 640) <= 640);

    // A double click in the middle switches to actual size; a second one returns to exactly the
    // earlier fitted size.
    QTest::mouseDClick(photo->viewport(), Qt::LeftButton, {}, photo->viewport()->rect().center());
    QVERIFY(!photo->isFitted());
    QCOMPARE(photo->shownSize(), QSize(640, 480));
    QTest::mouseDClick(photo->viewport(), Qt::LeftButton, {}, photo->viewport()->rect().center());
    QVERIFY(photo->isFitted());
    QCOMPARE(photo->shownSize(), drawn);
}

void ViewFilesWindowTest::unreadablePictureSaysSo()
{
    Files files;
    // Bytes under a .png name that no image reader can decode.
    const QString broken = files.dir.filePath("broken.png");
    QVERIFY(writeFile(broken, "not a picture at all"));
    ViewFilesWindow window;
    QSignalSpy shown(&window, &ViewFilesWindow::pictureShown);
    // A good picture is shown first, so the broken one has to replace something visible.
    window.showPicture(files.picture);
    QVERIFY(shown.wait(5000));
    window.showPicture(broken);
    QVERIFY(shown.wait(5000));
    // A failed load still emits pictureShown and leaves a null picture with an empty shown size;
    // the status keeps the requested path.
    QVERIFY(window.photoView()->picture().isNull());
    QVERIFY(window.photoView()->shownSize().isEmpty());
    QCOMPARE(window.statusText(), broken);

    // Asked for two pictures in a row, the window shows only the later one.
    shown.clear();
    // Both requests are made before either load finishes; the first is dropped, so exactly one
    // signal arrives and it names the broken file.
    window.showPicture(files.picture);
    window.showPicture(broken);
    // Polling isLoading rather than waiting for the signal lets a second, stray signal show up in
    // the count.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 5000);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), broken);
    QVERIFY(window.photoView()->picture().isNull());
}

void ViewFilesWindowTest::tiffShowsAndPsdSaysWhyNot()
{
    Files files;
    const QString tiff = files.dir.filePath("scan.tif");
    QImage scan(40, 30, QImage::Format_RGB32);
    scan.fill(Qt::magenta);
    // Saving fails when no TIFF image plugin is installed, so the test stops with that reason
    // before anything is shown.
    QVERIFY2(scan.save(tiff, "TIFF"), "the TIFF plugin is missing: install qt6-image-formats-plugins");
    const QString psd = files.dir.filePath("layers.psd");
    // The file holds only the signature bytes from the test-support helper; the window shows a
    // fixed message for PSD instead of a picture.
    QVERIFY(writeFile(psd, cryvault::testsupport::psdSignature()));

    ViewFilesWindow window;
    QSignalSpy shown(&window, &ViewFilesWindow::pictureShown);
    window.showPicture(tiff);
    QVERIFY(shown.wait(5000));
    QCOMPARE(window.photoView()->picture().size(), QSize(40, 30));
    QCOMPARE(window.photoView()->picture().pixelColor(5, 5), QColor(Qt::magenta));
    // A picture that loads carries no message.
    QVERIFY(window.photoView()->message().isEmpty());

    window.showPicture(psd);
    QVERIFY(shown.wait(5000));
    QVERIFY(window.photoView()->picture().isNull());
    QCOMPARE(window.photoView()->message(), QString("PSD pictures cannot be shown."));
}

void ViewFilesWindowTest::textShowsTheLinesUnchanged()
{
    Files files;
    ViewFilesWindow window;
    QSignalSpy shown(&window, &ViewFilesWindow::textShown);
    // The tab switches at once; the text arrives later with textShown.
    window.showText(files.text);
    QCOMPARE(window.currentTab(), ViewFilesWindow::Tab::Text);
    QVERIFY(shown.wait(5000));
    QPlainTextEdit* view = window.textView();
    // Block count and block texts together prove the CRLF endings became line breaks while the
    // leading blanks, the tab, the non-breaking space and the trailing space survived.
    QCOMPARE(view->blockCount(), 4);
    QCOMPARE(view->document()->findBlockByNumber(0).text(), QString("  indented\tline"));
    QCOMPARE(view->document()->findBlockByNumber(1).text(), QString::fromUtf8("no\u00A0break space "));
    QCOMPARE(view->document()->findBlockByNumber(2).text(), QString());
    QCOMPARE(view->document()->findBlockByNumber(3).text(), QString("last"));

    // A file that cannot be read leaves an empty view and a reason.
    window.showText(files.dir.filePath("missing.txt"));
    // A missing file still emits textShown; the view is emptied and its placeholder holds the
    // reason.
    QVERIFY(shown.wait(5000));
    QVERIFY(view->toPlainText().isEmpty());
    QVERIFY(!view->placeholderText().isEmpty());
}

void ViewFilesWindowTest::newerTextSupersedesAnOlderOne()
{
    Files files;
    // 400000 numbered lines, each ending in a newline, about 13 MB in all.
    const QString large = files.dir.filePath("large.txt");
    QByteArray lines;
    for (int i = 0; i < 400000; ++i)
        lines += "line " + QByteArray::number(i) + " of a large text file\n";
    QVERIFY(writeFile(large, lines));

    ViewFilesWindow window;
    QSignalSpy shown(&window, &ViewFilesWindow::textShown);
    window.showText(large);
    // The file is read off the window's thread: the call returns at once.
    QVERIFY(window.isLoading());
    // The small file asked for while the large one loads wins: only one textShown arrives, for the
    // small file, and the view holds its four blocks.
    window.showText(files.text);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), files.text);
    QCOMPARE(window.textView()->blockCount(), 4);
    // The Text tab remembers the file it actually shows, not the one asked for first.
    QCOMPARE(window.rememberedPath(ViewFilesWindow::Tab::Text), files.text);

    // Loaded alone, the large file gives 400000 lines plus the empty block after the last newline,
    // 400001 blocks, and block 399999 is the last numbered line.
    window.showText(large);
    QVERIFY(shown.wait(20000));
    QCOMPARE(window.textView()->blockCount(), 400001);
    QCOMPARE(window.textView()->document()->findBlockByNumber(399999).text(),
             QString("line 399999 of a large text file"));
}

void ViewFilesWindowTest::soundLoadsAndPlays()
{
    Files files;
    ViewFilesWindow window;
    window.show();
    window.playMedia(files.sound);
    QCOMPARE(window.currentTab(), ViewFilesWindow::Tab::Multimedia);
    QCOMPARE(window.statusText(), files.sound);
    QMediaPlayer* player = window.player();
    // Loading runs inside the media backend, so status and duration are polled with generous
    // timeouts.
    QTRY_VERIFY_WITH_TIMEOUT(mediaLoaded(player->mediaStatus()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(player->duration() > 0, 10000);
    // The 600 ms tone must report a duration within 50 ms of that; the message prints the actual
    // value on failure.
    QVERIFY2(std::abs(player->duration() - 600) <= 50, qPrintable(QString::number(player->duration())));
    QCOMPARE(player->error(), QMediaPlayer::NoError);
    // Without an output device playback is not checked; loading, duration and the absence of
    // errors have already passed.
    if (QMediaDevices::audioOutputs().isEmpty())
        QSKIP("no sound device: the file loads, but playing it cannot be heard or checked");
    QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PlayingState, 10000);
}

void ViewFilesWindowTest::closingStopsPlayback()
{
    Files files;
    ViewFilesWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.playMedia(files.sound);
    QMediaPlayer* player = window.player();
    // The window asks for playback at once; wherever the player has got to,
    // closing must end it.
    QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
    // Waiting for loaded media means the click must stop a player that has got past loading, not
    // only one that was asked to play.
    QTRY_VERIFY_WITH_TIMEOUT(mediaLoaded(player->mediaStatus()), 10000);
    QTest::mouseClick(child<QPushButton>(window, "ViewCloseBtn"), Qt::LeftButton);
    // The Close button hides the window and stops the player at once; the second check, 200 ms
    // later, shows nothing restarts it.
    QVERIFY(!window.isVisible());
    QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
    QTest::qWait(200);
    QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);

    // However the window closes.
    window.show();
    // Playing again on the reshown window and then calling close() directly must also stop it.
    window.playMedia(files.sound);
    QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
    window.close();
    QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
}

void ViewFilesWindowTest::doubleClickOrSpaceTogglesPlayback()
{
    Files files;
    ViewFilesWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* media = child<QWidget>(window, "MediaView");
    QVERIFY(media);
    QMediaPlayer* player = window.player();
    // Nothing to play yet: the toggle does nothing.
    QTest::mouseDClick(media, Qt::LeftButton);
    // A double click with nothing loaded leaves the player stopped.
    QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);

    // Double click and Space both toggle between playing and stopped, not paused, unlike the play
    // button checked in mediaControlsDriveThePlayer.
    window.playMedia(files.sound);
    QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
    QTest::mouseDClick(media, Qt::LeftButton);
    QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
    QTest::mouseDClick(media, Qt::LeftButton);
    QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
    QTest::keyClick(media, Qt::Key_Space);
    QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
    QTest::keyClick(media, Qt::Key_Space);
    QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
    window.close();
    QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
}

void ViewFilesWindowTest::mediaControlsDriveThePlayer()
{
    // A 2500 ms tone, longer than the 600 ms one in Files.
    QTemporaryDir dir;
    const QString tone = dir.filePath("long tone.wav");
    QVERIFY(writeFile(tone, toneWav(2500)));
    ViewFilesWindow window;
    window.resize(427, 524);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* playPause = child<QToolButton>(window, "MediaPlayBtn");
    auto* stop = child<QToolButton>(window, "MediaStopBtn");
    auto* position = child<QSlider>(window, "MediaPosition");
    auto* time = child<QLabel>(window, "MediaTime");
    auto* volume = child<QSlider>(window, "MediaVolume");

    window.playMedia(tone);
    // Every control must be visible as soon as media is requested and carry an accessible name; a
    // failure names the control.
    for (QWidget* control : std::initializer_list<QWidget*>{playPause, stop, position, time, volume})
        QVERIFY2(control->isVisible() && !control->accessibleName().isEmpty(), qPrintable(control->objectName()));
    QMediaPlayer* player = window.player();
    QTRY_VERIFY_WITH_TIMEOUT(player->duration() > 0, 10000);
    // The position slider's range is the duration in milliseconds.
    QCOMPARE(position->maximum(), int(player->duration()));
    // 2500 ms shows as 0:02 because seconds are truncated; QTRY waits for the label to catch up
    // with the duration.
    QTRY_VERIFY(time->text().endsWith(QStringLiteral(" / 0:02")));
    // When CRYVAULT_SCREENSHOT_DIR is set, a picture of the window is saved there; otherwise
    // nothing is written.
    const QString shots = qEnvironmentVariable("CRYVAULT_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        window.grab().save(QDir(shots).filePath("view-files-multimedia-427x524.png"));
    // While playing, the play button offers Pause, and the state text depends on whether any sound
    // output exists.
    QCOMPARE(playPause->accessibleName(), QString("Pause"));
    const QString playing = window.mediaControls()->stateText();
    if (QMediaDevices::audioOutputs().isEmpty())
        QCOMPARE(playing, QString("No sound output was found: connect speakers or headphones to hear this file."));
    else
        QCOMPARE(playing, QString("Playing"));

    // The play button pauses and resumes; the stop button stops the player and is then disabled.
    QTest::mouseClick(playPause, Qt::LeftButton);
    QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
    QCOMPARE(playPause->accessibleName(), QString("Play"));
    QCOMPARE(window.mediaControls()->stateText(), QString("Paused"));
    QTest::mouseClick(playPause, Qt::LeftButton);
    QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
    QVERIFY(!stop->isEnabled());

    // Slider values are percent: 25 gives a volume of 0.25, within float tolerance.
    volume->setValue(25);
    QVERIFY(std::abs(player->audioOutput()->volume() - 0.25f) < 0.01f);
    window.close();
}

void ViewFilesWindowTest::aFileThatCannotPlaySaysSo()
{
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.mp3");
    // 4096 identical bytes under an .mp3 name; the state text must come to report that the file
    // cannot be played.
    QVERIFY(writeFile(broken, QByteArray(4096, '\x5a')));
    ViewFilesWindow window;
    window.show();
    window.playMedia(broken);
    QTRY_VERIFY_WITH_TIMEOUT(
        window.mediaControls()->stateText().startsWith(QStringLiteral("This file cannot be played")), 10000);
    window.close();
}

void ViewFilesWindowTest::eachTabShowsItsOwnPath()
{
    Files files;
    ViewFilesWindow window;
    window.show();
    auto* tabs = child<QTabWidget>(window, "ViewTabs");
    QVERIFY(tabs);
    // Nothing shown yet, so the status is empty.
    QCOMPARE(window.statusText(), QString());
    window.showPicture(files.picture);
    window.showText(files.text);
    QCOMPARE(window.statusText(), files.text);
    // Clicking a tab shows the path that tab last showed; the Multimedia tab has none yet, so the
    // status is empty there.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
    QCOMPARE(window.statusText(), files.picture);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
    QCOMPARE(window.statusText(), QString());
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    QCOMPARE(window.statusText(), files.text);
    // playMedia switches to Multimedia and sets the status; leaving the tab keeps its remembered
    // path.
    window.playMedia(files.sound);
    QCOMPARE(window.statusText(), files.sound);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
    QCOMPARE(window.statusText(), files.picture);
    QCOMPARE(window.rememberedPath(ViewFilesWindow::Tab::Multimedia), files.sound);
    // The picture and text loads started above are waited out before closing.
    QTRY_VERIFY(!window.isLoading());
    window.close();
}

void ViewFilesWindowTest::viewFileChoosesTheTabByKind()
{
    Files files;
    FileTypeCatalogue catalogue;
    ViewFilesWindow window;
    // Each row gives a path, the extension in the upper-case dotted form classify receives, and
    // the tab that must open; HTML and PDF both go to Text.
    const std::tuple<QString, QString, ViewFilesWindow::Tab> rows[] = {
        {"/x/a.PNG", ".PNG", ViewFilesWindow::Tab::Photos},
        {"/x/page.html", ".HTML", ViewFilesWindow::Tab::Text},
        {"/x/report.pdf", ".PDF", ViewFilesWindow::Tab::Text},
        {"/x/song.mp3", ".MP3", ViewFilesWindow::Tab::Multimedia},
        {"/x/clip.mov", ".MOV", ViewFilesWindow::Tab::Multimedia},
    };
    for (const auto& [path, ext, tab] : rows) {
        // For each kind it handles, viewFile returns true, selects the tab, remembers the path and
        // shows the window.
        QVERIFY2(window.viewFile(path, catalogue.classify(ext)), qPrintable(path));
        QCOMPARE(window.currentTab(), tab);
        QCOMPARE(window.rememberedPath(tab), path);
        QVERIFY(window.isVisible());
    }
    window.close();
    // A database or an archive is nothing this window shows.
    QVERIFY(!window.viewFile("/x/a.db", catalogue.classify(".DB")));
    // Kinds it does not handle return false and leave the closed window hidden.
    QVERIFY(!window.viewFile("/x/a.zip", catalogue.classify(".ZIP")));
    QVERIFY(!window.isVisible());
    // The loads started by the rows above are waited out before the window goes away.
    QTRY_VERIFY(!window.isLoading());
}

QTEST_MAIN(ViewFilesWindowTest)
#include "ViewFilesWindowTest.moc"
