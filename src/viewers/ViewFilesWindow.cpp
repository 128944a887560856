/*
 * Builds a three-tab viewer window and routes each file to the Photos, Text or Multimedia tab,
 * remembering for each tab the path it last showed and mirroring the current tab's path in the
 * status line. Pictures and texts are loaded through Actions::run, with a numbered request per tab
 * so that only the newest result is applied, while m_pending counts loads not yet finished. Media
 * goes straight to a QMediaPlayer drawn in the video widget, and an event filter on that widget
 * turns double clicks, Space and finished gestures into play or stop. Select hands the status
 * line's path to the SelectFile callback and closes the window.
 */
#include "ViewFilesWindow.h"

#include "MediaControls.h"
#include "PhotoView.h"
#include "TextFileContent.h"

#include "browser/FileTypeCatalogue.h"
#include "browser/PictureFile.h"
#include "core/Action.h"
#include "core/ErrorReport.h"

#include <QAudioOutput>
#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFileInfo>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

constexpr int InitialWidth = 427;
constexpr int InitialHeight = 524;

// What the reading task returns: a document ready for the text view, or a null document with the
// file's error text.
struct TextResult {
    std::shared_ptr<QTextDocument> document;
    QString error;
};

// The document is built here, off the window's thread, and handed over to
// the window's thread ready for the view; only its layout is made there.
TextResult readText(const QString& path, const QFont& font, QThread* windowThread)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {nullptr, file.errorString()};
    const QString text = TextFileContent::decode(file.readAll());
    // readAll reports no failure itself, so the device's error state is checked after reading; a
    // read error gives no document even when some text was decoded.
    if (file.error() != QFileDevice::NoError)
        return {nullptr, file.errorString()};
    // The deleter calls deleteLater, not delete, so whichever owner releases the document last
    // leaves the deletion to the event loop of the thread the document lives in, which is the
    // window's thread after moveToThread below.
    std::shared_ptr<QTextDocument> document(new QTextDocument, [](QTextDocument* doc) { doc->deleteLater(); });
    // The view is read-only (set in buildTabs), so no edit history is kept.
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(font);
    document->setPlainText(text);
    // The move comes last, after all setup: once moved, the document belongs to the window's
    // thread and is not touched here again.
    document->moveToThread(windowThread);
    return {std::move(document), {}};
}

// Makes a push button whose caption also serves as its accessible name, with objectName as its
// QObject name.
QPushButton* toolButton(QWidget* parent, const char* objectName, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(caption);
    return button;
}

} // namespace

ViewFilesWindow::ViewFilesWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ViewFilesWindow"));
    setWindowTitle(tr("View Files"));
    resize(InitialWidth, InitialHeight);

    // Created in reading order, which is the keyboard order.
    buildToolbar();
    buildTabs();
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("ViewStatus"));
    m_statusLine->setAccessibleName(tr("Viewed file"));
    m_statusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A minimum width of 1 lets the label be squeezed below its text's width, so a long path does
    // not widen the window.
    m_statusLine->setMinimumWidth(1);

    auto* toolbar = new QHBoxLayout;
    toolbar->addWidget(m_select);
    toolbar->addWidget(m_close);
    toolbar->addWidget(m_help);
    toolbar->addStretch(1);

    // Toolbar row, then the tabs taking all spare height (stretch 1), then the status line.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(toolbar);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_statusLine);
}

ViewFilesWindow::~ViewFilesWindow()
{
    // Playback ends before the window's children, the player among them, are destroyed.
    m_player->stop();
    // The view must let go of the document before it is released.
    m_text->setDocument(nullptr);
}

void ViewFilesWindow::buildToolbar()
{
    m_select = toolButton(this, "ViewSelectBtn", tr("Select"));
    m_select->setToolTip(tr("Add the shown file to the Encrypt tab's list"));
    m_close = toolButton(this, "ViewCloseBtn", tr("Close"));
    m_help = toolButton(this, "ViewHelpBtn", tr("Help"));
    // Help arrives with the Help window.
    m_help->setEnabled(false);
    m_help->setToolTip(tr("Not available yet"));

    connect(m_select, &QPushButton::clicked, this, [this] { ErrorReport::run([&] { SelectBtnClick(); }); });
    connect(m_close, &QPushButton::clicked, this, [this] { ErrorReport::run([&] { CloseBtnClick(); }); });
}

void ViewFilesWindow::buildTabs()
{
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("ViewTabs"));
    m_tabs->setTabPosition(QTabWidget::South);

    m_photo = new PhotoView(m_tabs);
    m_photo->setObjectName(QStringLiteral("PhotoView"));
    m_photo->setAccessibleName(tr("Photos"));
    m_photo->setToolTip(tr("Double click: original size or fitted"));

    m_text = new QPlainTextEdit(m_tabs);
    m_text->setObjectName(QStringLiteral("TextView"));
    m_text->setAccessibleName(tr("Text"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // showText copies this font into each document it builds, so the view and its documents use
    // the same fixed font.
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* media = new QWidget(m_tabs);
    m_video = new QVideoWidget(media);
    m_video->setObjectName(QStringLiteral("MediaView"));
    m_video->setAccessibleName(tr("Multimedia"));
    m_video->setToolTip(tr("Double click or Space: play or stop"));
    // StrongFocus lets the video widget take keyboard focus, which the Space key in eventFilter
    // needs.
    m_video->setFocusPolicy(Qt::StrongFocus);
    m_video->installEventFilter(this);
    // Tap gestures are grabbed so that touch input reaches eventFilter as QEvent::Gesture.
    for (Qt::GestureType gesture : {Qt::TapGesture, Qt::TapAndHoldGesture})
        m_video->grabGesture(gesture);
    m_player = new QMediaPlayer(this);
    m_player->setVideoOutput(m_video);
    // Always an audio output, even with no sound device: without one the
    // player cannot open a sound file at all.
    m_audio = new QAudioOutput(this);
    m_player->setAudioOutput(m_audio);
    m_mediaControls = new MediaControls(m_player, m_audio, media);
    auto* mediaLayout = new QVBoxLayout(media);
    mediaLayout->setContentsMargins(0, 0, 0, 0);
    mediaLayout->addWidget(m_video, 1);
    mediaLayout->addWidget(m_mediaControls);

    media->setObjectName(QStringLiteral("TabMultimedia"));
    m_tabs->addTab(m_photo, tr("Photos"));
    m_tabs->addTab(m_text, tr("Text"));
    m_tabs->addTab(media, tr("Multimedia"));
    // Connected only after all three addTab calls, so no change signal sent while tabs are added
    // reaches TabControlChange; its status line is made only after buildTabs returns.
    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this](int index) { ErrorReport::run([&] { TabControlChange(index); }); });
}

bool ViewFilesWindow::viewFile(const QString& path, const FileKindFlags& kinds)
{
    // Checked in this order: a file flagged both as image and as text goes to Photos, and document
    // or web page flags go to Text like plain text.
    if (kinds.IMAGEFILE_FLG)
        showPicture(path);
    else if (kinds.TEXTFILE_FLG || kinds.DOCUMENT_FLG || kinds.HTMLFILE_FLG)
        showText(path);
    else if (kinds.MEDIAFILE_FLG)
        playMedia(path);
    else
        return false;
    // Only a file that was taken shows and raises the window; a refused one leaves the window as
    // it was.
    show();
    raise();
    activateWindow();
    return true;
}

void ViewFilesWindow::showPicture(const QString& path)
{
    remember(Tab::Photos, path);
    showTab(Tab::Photos);
    // Numbering the request before starting lets the completion tell whether a newer picture was
    // asked for meanwhile. Example: pictures A then B get requests 1 and 2; if A finishes last,
    // its 1 differs from m_pictureRequest 2 and its result is dropped.
    const quint64 request = ++m_pictureRequest;
    ++m_pending;
    Actions::run<PictureFile::Result>(
        this, QFileInfo(path).fileName(), [path](TaskControl&) { return PictureFile::read(path); },
        [this, request, path](const PictureFile::Result& result) {
            // The pending count drops on every completion, stale ones too, so isLoading turns
            // false only once all reads have returned.
            --m_pending;
            if (request != m_pictureRequest)
                return;
            if (result.picture.isNull())
                m_photo->setMessage(result.error);
            else
                m_photo->setPicture(result.picture);
            // Sent for a failed read as well, after the error message is shown.
            emit pictureShown(path);
        });
}

void ViewFilesWindow::showText(const QString& path)
{
    remember(Tab::Text, path);
    showTab(Tab::Text);
    const quint64 request = ++m_textRequest;
    ++m_pending;
    // Thread and font are read here, on the window's thread, and captured by value for the reading
    // task.
    QThread* windowThread = thread();
    const QFont font = m_text->font();
    Actions::run<TextResult>(
        this, QFileInfo(path).fileName(),
        [path, font, windowThread](TaskControl&) { return readText(path, font, windowThread); },
        [this, request, path](const TextResult& result) {
            --m_pending;
            if (request != m_textRequest)
                return;
            if (result.document) {
                // QPlainTextEdit accepts only a document laid out by QPlainTextDocumentLayout; the
                // layout is made here on the window's thread and is owned by the document it is
                // parented to.
                result.document->setDocumentLayout(new QPlainTextDocumentLayout(result.document.get()));
                m_text->setDocument(result.document.get());
                // Cleared so that an empty file shows blank rather than an earlier error text.
                m_text->setPlaceholderText(QString());
            } else {
                // The view lets go of the previous document before m_textDocument releases it
                // below.
                m_text->setDocument(nullptr);
                m_text->setPlaceholderText(tr("This text cannot be shown: %1").arg(result.error));
            }
            // The view now holds the new document; the old one goes.
            m_textDocument = result.document;
            emit textShown(path);
        });
}

void ViewFilesWindow::playMedia(const QString& path)
{
    remember(Tab::Multimedia, path);
    showTab(Tab::Multimedia);
    // Stopping before the source changes ends the previous file's playback first; play then starts
    // the new file.
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

bool ViewFilesWindow::isLoading() const
{
    // Counts picture and text reads only; media opened by the player is not included.
    return m_pending > 0;
}

ViewFilesWindow::Tab ViewFilesWindow::currentTab() const
{
    // Tab values equal tab indexes because buildTabs adds the tabs in enum order; an index of -1
    // gives a value outside the enum.
    return static_cast<Tab>(m_tabs->currentIndex());
}

QString ViewFilesWindow::rememberedPath(Tab tab) const
{
    // at() throws std::out_of_range for any value outside 0 to 2.
    return m_paths.at(static_cast<std::size_t>(tab));
}

QString ViewFilesWindow::statusText() const
{
    return m_statusLine->text();
}

void ViewFilesWindow::remember(Tab tab, const QString& path)
{
    m_paths.at(static_cast<std::size_t>(tab)) = path;
}

void ViewFilesWindow::showTab(Tab tab)
{
    m_tabs->setCurrentIndex(static_cast<int>(tab));
    // Called directly as well: setCurrentIndex emits currentChanged only when the index changes,
    // so a new file on the tab already current would otherwise leave the status line on the old
    // path.
    TabControlChange(m_tabs->currentIndex());
}

void ViewFilesWindow::TabControlChange(int index)
{
    // QTabWidget reports -1 when it has no current tab.
    if (index < 0)
        return;
    const QString path = rememberedPath(static_cast<Tab>(index));
    m_statusLine->setText(path);
    m_statusLine->setToolTip(path);
}

void ViewFilesWindow::SelectBtnClick()
{
    // The status line holds the current tab's remembered path, which is empty if that tab has
    // shown nothing; it is passed on as it is, and the window closes even with no callback set.
    if (m_selectFile)
        m_selectFile(statusText());
    close();
}

void ViewFilesWindow::CloseBtnClick()
{
    close();
}

void ViewFilesWindow::closeEvent(QCloseEvent* event)
{
    // Closing hides the window rather than destroying it, so the player is stopped here or its
    // sound would go on.
    m_player->stop();
    QWidget::closeEvent(event);
}

bool ViewFilesWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_video) {
        const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
        // Space counts only while the video widget has focus.
        const bool space = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
        bool touched = false;
        if (event->type() == QEvent::Gesture) {
            const auto* gestures = static_cast<QGestureEvent*>(event);
            for (const QGesture* gesture : gestures->gestures())
                touched = touched || gesture->state() == Qt::GestureFinished;
        }
        if (doubleClick || space || touched) {
            togglePlayback();
            // Returning true consumes the event, so the video widget never receives the double
            // click, key or gesture itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ViewFilesWindow::togglePlayback()
{
    // Stop rather than pause, so the next play starts from the beginning; with no source set, play
    // is not attempted.
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->stop();
    else if (!m_player->source().isEmpty())
        m_player->play();
}
