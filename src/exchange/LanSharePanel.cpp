/*
 * Lets the user send a file, picture or text to a peer found on the local network and handles what
 * peers send back. Choosing a file fills a preview (the picture, the text's lines, or an icon for
 * its kind), and the preview's state decides how Send sends it. Outgoing transfers are recorded in
 * m_sends, which decides the final status text, and each gets a row with progress bar and Cancel
 * in m_transfers, found by transfer number in m_transferBars. Receptions are queued in
 * m_receptions and handled one at a time: enqueue, handleNext, handle, one of the receive steps,
 * finishReception, which queues the next. Every text that came from the network passes through
 * shownPlain before it is shown.
 */
#include "LanSharePanel.h"

#include "ShareSendRules.h"

#include "browser/FileTypeCatalogue.h"
#include "browser/PictureFile.h"
#include "core/Action.h"
#include "core/DialogService.h"
#include "core/ErrorReport.h"
#include "core/Notifier.h"
#include "lan/ForeignNames.h"
#include "lan/LanShare.h"
#include "lan/ReceivedFileSaver.h"
#include "lan/ResourceDescription.h"
#include "workbench/PanelControls.h"
#include "zip/InfoTextForm.h"

#include <QBuffer>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Larger text files are sent as they are instead of through the preview.
constexpr qint64 MaxPreviewTextBytes = 8 * 1024 * 1024;
// The least room a preview keeps; it grows with the window.
constexpr int PreviewHeight = 80;

// The longest the receiving side waits for the user's answer before it
// declines; the sender waits for that answer.
constexpr int AnswerTimeoutMs = 5 * 60 * 1000;

int& answerTimeoutMs()
{
    // A function-local static, so setAnswerTimeoutForTesting can change it; receiveFile reads it
    // each time it asks.
    static int ms = AnswerTimeoutMs;
    return ms;
}

// Texts from the network are shown as text: control and format characters
// (bidi overrides among them) would reorder or hide what the user reads, so
// they show as U+FFFD.
QString shownPlain(const QString& text)
{
    return lan::withUnsafeCharactersReplaced(text, QChar::ReplacementCharacter);
}

// A text file as the memo shows it: a byte-order mark decides, else UTF-8
// when the bytes are UTF-8, else the 8-bit code page.
QStringList textFileLines(const QByteArray& bytes)
{
    // The three prefixes are the UTF-8, UTF-16 little-endian and UTF-16 big-endian byte-order
    // marks; any of them sends the bytes to InfoTextForm::decode.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return InfoTextForm::decode(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Bytes that are not valid UTF-8 go to the same decoder instead of showing replacement
    // characters.
    if (utf8.hasError())
        return InfoTextForm::decode(bytes);
    QString unified = text;
    // CRLF is replaced before lone CR, so "a\r\nb\rc" gives three lines, not four.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = unified.split(u'\n');
    // A final line end adds no empty line: "a\nb\n" gives "a" and "b", and an empty file gives no
    // lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString plainTextOf(const QStringList& lines)
{
    return lines.join(u'\n');
}

} // namespace

void LanSharePanel::setAnswerTimeoutForTesting(int ms)
{
    // A negative value restores the five-minute default.
    answerTimeoutMs() = ms < 0 ? AnswerTimeoutMs : ms;
}

LanSharePanel::LanSharePanel(lan::LanShare& share, const FileTypeCatalogue& fileTypes, LanShareHost host,
                             QWidget* parent)
    : QWidget(parent),
      m_share(share),
      m_fileTypes(fileTypes),
      m_host(std::move(host))
{
    setObjectName(QStringLiteral("LanSharePanel"));
    buildControls();
    buildLayout();

    PanelControls::onClick(m_find, [this] { ShrFindBtnClick(); });
    PanelControls::onClick(m_select, [this] { TSSelectBtnClick(); });
    PanelControls::onClick(m_view, [this] { TSViewBtnClick(); });
    PanelControls::onClick(m_send, [this] { SendBtnClick(); });
    // activated fires only on the user's choice, so refilling the list in showPeers does not
    // select a peer in the share again.
    connect(m_peers, &QComboBox::activated, this, [this](int index) { m_share.selectPeer(index); });

    connect(&m_share, &lan::LanShare::peersChanged, this, &LanSharePanel::showPeers);
    connect(&m_share, &lan::LanShare::sendEnabledChanged, this, &LanSharePanel::onSendEnabled);
    connect(&m_share, &lan::LanShare::searchEnded, this, &LanSharePanel::onSearchEnded);
    connect(&m_share, &lan::LanShare::pairingProblem, this, [this](const QString& message) {
        // During a search the problems become part of its outcome.
        if (m_searching)
            m_searchProblems.append(shownPlain(message));
        else
            status(shownPlain(message));
    });
    connect(&m_share, &lan::LanShare::transferStarted, this, &LanSharePanel::onTransferStarted);
    connect(&m_share, &lan::LanShare::transferProgress, this, &LanSharePanel::onTransferProgress);
    connect(&m_share, &lan::LanShare::transferFinished, this, &LanSharePanel::onTransferFinished);
    // Each received resource joins the queue, and enqueue starts its handling.
    connect(&m_share, &lan::LanShare::resourceReceived, this, &LanSharePanel::enqueue);
    connect(&m_share, &lan::LanShare::resourceRefused, this, [this](const QString& description, const QString& reason) {
        // The refused resource is described by its description text, from which only the file name
        // is shown.
        const lan::ResourceDescription parts(description);
        status(tr("%1 was not received: %2").arg(shownPlain(parts.fileName()), shownPlain(reason)));
    });
    // The share may already have peers and a send state, so both are shown once at start-up
    // instead of waiting for their signals.
    showPeers();
    onSendEnabled(m_share.sendEnabled());
}

LanSharePanel::~LanSharePanel() = default;

void LanSharePanel::buildControls()
{
    m_heading = new QLabel(tr("Connect to Viewmora. Snapwell. or Slidora on WiFI"), this);
    m_heading->setObjectName(QStringLiteral("ShareHeading"));
    m_heading->setWordWrap(true);

    m_find = PanelControls::button(this, "ShrFindBtn", tr("Find"), tr("Find"));
    m_find->setToolTip(tr("Look for other copies on the local network"));
    m_peers = new QComboBox(this);
    m_peers->setObjectName(QStringLiteral("CMBUSERS"));
    m_peers->setAccessibleName(tr("Peers"));
    m_peers->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_peers->setMinimumContentsLength(8);
    m_peersCaption = PanelControls::caption(this, tr("Peers:"), m_peers);
    m_send = PanelControls::button(this, "SendBtn", tr("Send"), tr("Send"));
    m_send->setToolTip(tr("Send the file to the selected peer"));

    m_file = PanelControls::field(this, "Edit4", tr("File to Send"));
    m_file->setReadOnly(true);
    m_fileCaption = PanelControls::caption(this, tr("File to Send"), m_file);
    m_select = PanelControls::button(this, "TSSelectBtn", tr("Select"), tr("Select"));
    m_view = PanelControls::button(this, "TSViewBtn", tr("View"), tr("View"));

    m_sendImage = new QLabel(this);
    m_sendImage->setObjectName(QStringLiteral("Image3"));
    m_sendImage->setAccessibleName(tr("Picture to send"));
    m_sendImage->setAlignment(Qt::AlignCenter);
    // The minimum keeps PreviewHeight of room, and the ignored size policy stops a large pixmap
    // from growing the label and the window.
    m_sendImage->setMinimumSize(1, PreviewHeight);
    m_sendImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_sendMemo = PanelControls::memo(this, "Memo2", tr("Text to send"));
    // The stacked preview holds the picture label and the memo, and the one that is current tells
    // SendBtnClick whether to send the memo's lines.
    m_sendPreview = new QStackedWidget(this);
    m_sendPreview->addWidget(m_sendImage);
    m_sendPreview->addWidget(m_sendMemo);

    m_received = PanelControls::field(this, "Edit5", tr("Receive File"));
    m_received->setReadOnly(true);
    m_receiveCaption = PanelControls::caption(this, tr("Receive File"), m_received);
    m_receiveImage = new QLabel(this);
    m_receiveImage->setObjectName(QStringLiteral("Image4"));
    m_receiveImage->setAccessibleName(tr("Received picture"));
    m_receiveImage->setAlignment(Qt::AlignCenter);
    m_receiveImage->setMinimumSize(1, PreviewHeight);
    m_receiveImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_receiveMemo = PanelControls::memo(this, "Memo3", tr("Received text"));
    m_receiveMemo->setReadOnly(true);
    // Both picture labels report their resizes to eventFilter, which scales the picture again.
    m_sendImage->installEventFilter(this);
    m_receiveImage->installEventFilter(this);
    m_receivePreview = new QStackedWidget(this);
    m_receivePreview->addWidget(m_receiveImage);
    m_receivePreview->addWidget(m_receiveMemo);

    m_transfers = new QWidget(this);
    m_transfers->setObjectName(QStringLiteral("LanTransfers"));
    m_transferRows = new QVBoxLayout(m_transfers);
    m_transferRows->setContentsMargins(0, 0, 0, 0);
}

void LanSharePanel::setHelpButton(QWidget* button)
{
    // Uses m_sides, so it must be called after the constructor has run buildLayout; the button
    // sits in row 3 under the received-file field.
    m_sides->addWidget(button, 3, 1, Qt::AlignRight);
    QWidget::setTabOrder(m_received, button);
}

void LanSharePanel::buildLayout()
{
    auto* peerRow = new QHBoxLayout;
    peerRow->addWidget(m_find);
    peerRow->addWidget(m_peersCaption);
    peerRow->addWidget(m_peers, 1);
    peerRow->addSpacing(3);
    peerRow->addWidget(m_send);

    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(m_select);
    fileButtons->addWidget(m_view);
    fileButtons->addStretch(1);

    // Two columns of equal width: what goes out on the left, what came in
    // on the right; each picture as wide as the name field below it.
    auto* sides = m_sides = new QGridLayout;
    sides->setHorizontalSpacing(6);
    sides->addWidget(m_fileCaption, 0, 0);
    sides->addWidget(m_receiveCaption, 0, 1);
    sides->addWidget(m_sendPreview, 1, 0);
    sides->addWidget(m_receivePreview, 1, 1);
    sides->addWidget(m_file, 2, 0);
    sides->addWidget(m_received, 2, 1);
    sides->addLayout(fileButtons, 3, 0);
    sides->setColumnStretch(0, 1);
    sides->setColumnStretch(1, 1);
    sides->setRowStretch(1, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->addWidget(m_heading);
    column->addLayout(peerRow);
    column->addLayout(sides, 1);
    column->addWidget(m_transfers);

    QWidget* order[] = {m_find, m_peers, m_send, m_sendMemo, m_file, m_select, m_view, m_receiveMemo, m_received};
    // Each widget in the array is tabbed to from the one before it.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void LanSharePanel::showPeers()
{
    // Refilled from scratch on every change; a selected peer of -1 leaves the combo with no
    // current entry.
    m_peers->clear();
    for (const QString& peer : m_share.peers())
        m_peers->addItem(shownPlain(peer));
    m_peers->setCurrentIndex(m_share.selectedPeer());
}

void LanSharePanel::onSendEnabled(bool enabled)
{
    m_send->setEnabled(enabled);
    // Passes the state on, so the window around the panel can follow the Send button.
    emit sendEnabledChanged(enabled);
}

void LanSharePanel::status(const QString& message)
{
    // The host may leave the status line unset, in which case messages are dropped.
    if (m_host.setStatus)
        m_host.setStatus(message);
}

void LanSharePanel::notify(const QString& message)
{
    Dialogs::service().tell(this, DialogService::Severity::Critical, tr("Send"), message);
}

// ---- choosing and sending ---------------------------------------------------

void LanSharePanel::ShrFindBtnClick()
{
    // Set before find so that pairing problems reported during the search are collected rather
    // than shown one by one.
    m_searching = true;
    m_searchProblems.clear();
    status(tr("Looking for other copies on the network..."));
    m_share.find();
}

// The search's outcome replaces "Looking for...": whom it found, and which
// copies could not be paired.
void LanSharePanel::onSearchEnded(int found)
{
    // Both are reset whatever the outcome; searched is false when the search did not start from
    // this panel's Find.
    const bool searched = std::exchange(m_searching, false);
    const QStringList problems = std::exchange(m_searchProblems, {});
    QStringList names;
    for (const QString& peer : m_share.peers())
        names << shownPlain(lan::LanShare::peerName(peer));
    if (!names.isEmpty()) {
        QString outcome = tr("Found %1.").arg(names.join(QStringLiteral(", ")));
        if (!problems.isEmpty())
            outcome += QLatin1Char(' ') + tr("Not paired: %1").arg(problems.join(QStringLiteral("; ")));
        status(outcome);
    } else if (!problems.isEmpty()) {
        status(problems.join(QStringLiteral("; ")));
    } else if (found == 0) {
        status(tr("No other Cryvault found on the network"));
    } else if (searched) {
        // Peers were found but none listed, and the search came from Find.
        status(tr("The copies found on the network share with other apps than this one."));
    }
}

void LanSharePanel::TSSelectBtnClick()
{
    FileDialogRequest request;
    request.caption = tr("File to Send");
    request.filter = tr("All Files (*)");
    const QString path = Dialogs::service().openFile(this, request);
    if (!path.isEmpty())
        chooseFile(path);
}

void LanSharePanel::chooseFile(const QString& path)
{
    // The previous picture, its error and both previews are cleared first, so a failed read leaves
    // a null picture and its error for SendBtnClick to report.
    m_file->setText(path);
    m_picture = QImage();
    m_pictureError.clear();
    m_sendImage->clear();
    m_sendMemo->clear();
    const QString ext = FileTypeCatalogue::extensionOf(path);
    // Without an extension the file is not classified and nothing is previewed; Send then does
    // nothing for it either.
    if (ext.isEmpty())
        return;
    const FileKindFlags kinds = m_fileTypes.classify(ext);
    m_sendPreview->setCurrentWidget(m_sendImage);
    if (kinds.IMAGEFILE_FLG) {
        PictureFile::Result read = PictureFile::read(path);
        m_picture = std::move(read.picture);
        m_pictureError = read.error;
        if (m_picture.isNull()) {
            status(m_pictureError);
            return;
        }
        showPicture(m_sendImage, m_picture);
        return;
    }
    // Only a plain text is previewed as lines, because the lines are what
    // Send then sends; anything else goes as the file and shows its icon.
    if (ShareSendRules::kindByExtension(kinds, ext) == ShareSendRules::Kind::Text
        && QFileInfo(path).size() <= MaxPreviewTextBytes) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            status(tr("%1 cannot be read: %2").arg(path, file.errorString()));
            return;
        }
        const QByteArray bytes = file.readAll();
        // The kind is checked again with the bytes, so a file named as text but holding other data
        // falls through to the icon.
        if (ShareSendRules::kindOf(kinds, ext, bytes) == ShareSendRules::Kind::Text) {
            m_sendMemo->setPlainText(plainTextOf(textFileLines(bytes)));
            m_sendPreview->setCurrentWidget(m_sendMemo);
            return;
        }
    }
    showKindIcon(m_sendImage, path);
}

void LanSharePanel::showPicture(QLabel* image, const QImage& picture)
{
    // At least 16 by 16, so a label that has not been laid out yet still gets a pixmap.
    const QSize room = image->size().expandedTo({16, 16});
    image->setPixmap(QPixmap::fromImage(picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool LanSharePanel::eventFilter(QObject* watched, QEvent* event)
{
    // The previews follow the window's size.
    if (event->type() == QEvent::Resize) {
        if (watched == m_sendImage && !m_picture.isNull())
            showPicture(m_sendImage, m_picture);
        else if (watched == m_receiveImage && !m_receivedPicture.isNull())
            showPicture(m_receiveImage, m_receivedPicture);
    }
    // Events are only observed here and always passed on.
    return QWidget::eventFilter(watched, event);
}

void LanSharePanel::showKindIcon(QLabel* image, const QString& fileName)
{
    // The received picture is dropped so a later resize does not redraw it over the icon.
    if (image == m_receiveImage)
        m_receivedPicture = QImage();
    const QString ext = FileTypeCatalogue::extensionOf(fileName);
    const FileKindFlags kinds = ext.isEmpty() ? FileKindFlags{} : m_fileTypes.classify(ext);
    // Database, music, video, document: the last that applies is shown.
    QStyle::StandardPixmap icon = QStyle::SP_FileIcon;
    bool any = false;
    if (kinds.DATABASE_FLG) {
        icon = QStyle::SP_DriveHDIcon;
        any = true;
    }
    if (kinds.MUSICFILE_FLG) {
        icon = QStyle::SP_MediaVolume;
        any = true;
    }
    if (kinds.VIDEOFILE_FLG) {
        icon = QStyle::SP_MediaPlay;
        any = true;
    }
    if (kinds.DOCUMENT_FLG) {
        icon = QStyle::SP_FileDialogDetailedView;
        any = true;
    }
    if (!any)
        icon = QStyle::SP_FileIcon;
    // The icon is drawn at 64 by 64 pixels whatever the label's size.
    image->setPixmap(style()->standardIcon(icon).pixmap(64, 64));
}

void LanSharePanel::TSViewBtnClick()
{
    const QString path = m_file->text();
    if (path.isEmpty())
        return;
    // The path goes to the status line before the host opens it.
    status(path);
    if (m_host.viewFile)
        m_host.viewFile(path);
}

// A path without an extension does nothing. A picture is sent as the decoded image encoded as PNG,
// not as the file's bytes, a previewed text sends the memo's current contents, and every other
// file is streamed as it is.
void LanSharePanel::SendBtnClick()
{
    const QString path = m_file->text();
    const QString ext = FileTypeCatalogue::extensionOf(path);
    if (ext.isEmpty())
        return;
    const FileKindFlags kinds = m_fileTypes.classify(ext);
    if (m_share.peers().isEmpty()) {
        notify(tr("You must Connect to another User on the same Network with Computer or Mobile Device."));
        return;
    }
    // With no peer selected (-1), the first peer is used.
    const int selected = std::max(0, m_share.selectedPeer());
    const QString peerEntry = m_share.peers().value(selected);
    const QString fileName = lan::ResourceDescription::fileNamePart(path);
    if (kinds.IMAGEFILE_FLG) {
        // The picture was read in chooseFile; a null one means none was chosen or it failed to
        // read.
        if (m_picture.isNull()) {
            // A picture that was chosen but cannot be read says why.
            notify(m_pictureError.isEmpty() ? tr("Please, Select a Photo before Sending") : m_pictureError);
            return;
        }
        auto buffer = std::make_unique<QBuffer>();
        buffer->open(QIODevice::ReadWrite);
        if (!m_picture.save(buffer.get(), "PNG")) {
            status(tr("The picture cannot be encoded as PNG."));
            return;
        }
        sendStream(lan::ResourceDescription::picture(peerEntry, path), std::move(buffer), fileName, QString());
        return;
    }
    // The preview shows lines only for a plain text chosen here.
    const bool previewedText = m_sendPreview->currentWidget() == m_sendMemo;
    if (previewedText) {
        auto buffer = std::make_unique<QBuffer>();
        // The memo is editable, so what is sent is its text at the time of Send, encoded as the
        // information text form.
        buffer->setData(InfoTextForm::encode(InfoTextForm::memoLines(m_sendMemo->toPlainText())));
        buffer->open(QIODevice::ReadOnly);
        sendStream(lan::ResourceDescription::text(peerEntry, path), std::move(buffer), fileName,
                   tr("Text Successfully Sent."));
        return;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        status(tr("%1 cannot be opened: %2").arg(path, file->errorString()));
        return;
    }
    // Every other file goes as it is, under its own name: the receiver
    // saves it as a file.
    const qint64 size = file->size();
    const quint32 transfer =
        sendStream(lan::ResourceDescription::media(path, m_share.senderName()), std::move(file), fileName, QString());
    // Transfer 0 means the send never started, so nothing is recorded.
    if (transfer != 0)
        m_sends.setSentSize(transfer, size);
}

void LanSharePanel::sendInformation(const QStringList& info, const QStringList& files, bool gcm)
{
    if (m_share.peers().isEmpty()) {
        notify(tr("You must Connect to another User on the same Network with Computer or Mobile Device."));
        return;
    }
    // Every file is opened before anything goes out, so a missing one
    // does not leave the peer with information for files that never come.
    std::vector<std::unique_ptr<QFile>> opened;
    for (const QString& path : files) {
        // Blank entries are skipped, so no member is counted for them.
        if (path.trimmed().isEmpty())
            continue;
        auto file = std::make_unique<QFile>(path);
        if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly)) {
            status(tr("Nothing was sent: the file \"%1\" cannot be opened.").arg(path));
            return;
        }
        opened.push_back(std::move(file));
    }
    const int selected = std::max(0, m_share.selectedPeer());
    const QString peerEntry = m_share.peers().value(selected);
    // The group counts the information text plus each opened file, and carries the text reported
    // when all of them succeed.
    const int group = m_sends.openGroup(int(opened.size()) + 1,
                                        gcm ? tr("Encryption Information Successfully Sent.")
                                            : tr("Encryption Information and Files Successfully Sent."));
    QString joined;
    // The description carries the lines joined with CRLF; the stream carries them encoded
    // separately.
    for (const QString& line : info)
        joined += line + QStringLiteral("\r\n");
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(InfoTextForm::encode(info));
    buffer->open(QIODevice::ReadOnly);
    if (sendStream(lan::ResourceDescription::information(peerEntry, joined), std::move(buffer),
                   tr("the encryption information"), QString(), group)
        == 0) {
        // If the information text does not start, the group goes and none of the files are sent.
        m_sends.dropGroup(group);
        return;
    }
    for (std::unique_ptr<QFile>& file : opened) {
        const QString path = file->fileName();
        if (sendStream(lan::ResourceDescription::encryptedFile(path, m_share.senderName()), std::move(file),
                       lan::ResourceDescription::fileNamePart(path), QString(), group)
            == 0)
            m_sends.memberNotStarted(group);
    }
}

quint32 LanSharePanel::sendStream(const QString& description, std::unique_ptr<QIODevice> stream, const QString& label,
                                  const QString& success, int group)
{
    // The share returns 0 when it cannot start the send, and errorString then says why.
    const quint32 transfer = m_share.send(description, std::move(stream), label);
    if (transfer == 0) {
        status(tr("%1 was not sent: %2").arg(label, m_share.errorString()));
        return 0;
    }
    // The ledger keeps the transfer's group and success text for onTransferFinished.
    m_sends.record(transfer, group, success);
    return transfer;
}

void LanSharePanel::onTransferStarted(quint32 transfer, const QString& label, const QString& peer)
{
    const QString shownPeer = shownPlain(peer);
    m_sends.setShownAs(transfer, label, shownPeer);
    // The row is made only once the share reports the start, and is keyed by transfer number.
    m_transferBars[transfer] = addTransferRow(tr("Sending %1 to %2").arg(label, shownPeer), [this, transfer] {
        // The ledger is marked first, so the failure that cancelling brings is reported as a
        // cancel.
        m_sends.markCancelled(transfer);
        m_share.cancel(transfer);
    });
}

// A transfer's row: its bar, showing the caption and the percentage, and a
// Cancel button. The row goes when the bar's transfer ends.
QProgressBar* LanSharePanel::addTransferRow(const QString& caption, std::function<void()> cancel)
{
    auto* row = new QWidget(m_transfers);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QProgressBar(row);
    bar->setObjectName(QStringLiteral("TransferBar"));
    bar->setAccessibleName(tr("Transfer progress"));
    bar->setRange(0, 100);
    bar->setValue(0);
    // The bar's own text carries the percentage; "%" in a file name must not
    // be taken for one of its place holders.
    QString format = caption;
    // "50%.txt" becomes "50%%.txt", so only the added %p shows a percentage.
    format.replace(u'%', QStringLiteral("%%"));
    bar->setFormat(format + QStringLiteral(" \u2014 %p%"));
    auto* stop = new QPushButton(tr("Cancel"), row);
    stop->setObjectName(QStringLiteral("TransferCancel"));
    stop->setAccessibleName(tr("Cancel"));
    // The button disables itself so the cancel runs at most once; ErrorReport::run shows anything
    // it throws.
    connect(stop, &QPushButton::clicked, this, [stop, cancel] {
        stop->setEnabled(false);
        ErrorReport::run(cancel);
    });
    layout->addWidget(bar, 1);
    layout->addWidget(stop);
    m_transferRows->addWidget(row);
    return bar;
}

void LanSharePanel::removeTransferRow(QProgressBar* bar)
{
    // The row, the bar's parent, goes with its button; deleteLater lets a slot running on it
    // return first.
    if (bar)
        bar->parentWidget()->deleteLater();
}

void LanSharePanel::onTransferProgress(quint32 transfer, int percent)
{
    QProgressBar* bar = m_transferBars.value(transfer);
    // Progress for a transfer with no row or no ledger entry is ignored.
    if (!bar || !m_sends.contains(transfer))
        return;
    bar->setValue(percent);
    if (percent >= 100) {
        // Sent is not yet saved: the peer may still be asking its user.
        QString format = tr("Waiting for %1 to save %2").arg(m_sends.peer(transfer), m_sends.label(transfer));
        bar->setFormat(format.replace(u'%', QStringLiteral("%%")));
    }
}

void LanSharePanel::onTransferFinished(quint32 transfer, bool ok, const QString& message, const QString& refusal)
{
    // take removes the entry, so later progress for this number finds no bar.
    removeTransferRow(m_transferBars.take(transfer));
    const lan::SendLedger::Ended ended = m_sends.finish(transfer, ok);
    // Any failure text comes first; a report from the ledger below may then replace it on the
    // status line.
    if (!ok && ended.cancelled)
        status(tr("Sending %1 to %2 cancelled: %3 keeps nothing of it.").arg(ended.label, ended.peer, ended.peer));
    else if (!ok && !refusal.isEmpty())
        status(tr("%1 could not save %2: %3").arg(ended.peer, ended.label, shownPlain(refusal)));
    else if (!ok)
        status(tr("Sending %1 to %2 failed: %3").arg(ended.label, ended.peer, shownPlain(message)));
    // Nothing leaves whichever status was last set, the failure text among them.
    switch (ended.report) {
    case lan::SendLedger::Ended::Report::GroupSucceeded:
    case lan::SendLedger::Ended::Report::Success: status(ended.success); break;
    case lan::SendLedger::Ended::Report::SentSize:
        status(tr("%1 sent to %2 (%3).").arg(ended.label, ended.peer, QLocale().formattedDataSize(ended.sentSize)));
        break;
    case lan::SendLedger::Ended::Report::Nothing: break;
    }
}

// ---- receiving --------------------------------------------------------------

int LanSharePanel::pendingReceptions() const
{
    return m_receptions.pending();
}

void LanSharePanel::enqueue(const lan::ReceivedResource& resource)
{
    // Each arrival tries to start handling; the queue decides whether one is taken now.
    m_receptions.add(resource);
    handleNext();
}

void LanSharePanel::handleNext()
{
    const std::optional<lan::ReceivedResource> next = m_receptions.takeNext();
    if (!next)
        return;
    const lan::ReceivedResource& resource = *next;
    bool completed = false;
    // completed stays false when handle throws, which the report then shows.
    ErrorReport::run([&] {
        handle(resource);
        completed = true;
    });
    // A failure the report has shown must not stop the receptions behind it.
    if (!completed && m_receptions.handling())
        finishReception(resource.description);
}

void LanSharePanel::finishReception(const QString& description)
{
    m_receptions.finish();
    // Outsiders learn which description was dealt with.
    emit receptionHandled(description);
    // Queued, so a long row of receptions does not nest.
    QMetaObject::invokeMethod(this, &LanSharePanel::handleNext, Qt::QueuedConnection);
}

void LanSharePanel::handle(const lan::ReceivedResource& resource)
{
    const lan::ResourceDescription parts(resource.description);
    // The name shows before the kind is handled, also for resources that are then refused.
    m_received->setText(shownPlain(parts.fileName()));
    using Kind = lan::ResourceDescription::Kind;
    switch (parts.kind()) {
    case Kind::Picture: receivePicture(resource); break;
    case Kind::Text: receiveText(resource, false); break;
    case Kind::Information: receiveText(resource, true); break;
    case Kind::Media: receiveFile(resource, true); break;
    case Kind::EncryptedFile: receiveFile(resource, false); break;
    case Kind::Unknown:
        // An unknown kind is refused at once and the queue moves on.
        resource.refused(tr("this copy cannot use that kind of resource"));
        finishReception(resource.description);
        break;
    }
}

void LanSharePanel::receivePicture(const lan::ReceivedResource& resource)
{
    // The reader reads the picture from the received stream, with no file involved.
    QImageReader reader(resource.stream.get());
    const QImage picture = reader.read();
    if (!picture.isNull()) {
        m_receivedPicture = picture;
        showPicture(m_receiveImage, picture);
        m_receivePreview->setCurrentWidget(m_receiveImage);
        status(tr("Photo Received from Device Sent."));
        resource.saved();
    } else {
        resource.refused(tr("the picture cannot be read"));
    }
    finishReception(resource.description);
}

void LanSharePanel::receiveText(const lan::ReceivedResource& resource, bool information)
{
    // Rewinds first; a read shorter than the stream's size refuses the text.
    resource.stream->seek(0);
    const QByteArray bytes = resource.stream->readAll();
    if (bytes.size() != resource.stream->size()) {
        status(tr("Text Not Received from Device."));
        resource.refused(tr("the text could not be read"));
        finishReception(resource.description);
        return;
    }
    // The text is acknowledged before the host reads it as information.
    resource.saved();
    const QStringList lines = InfoTextForm::decode(bytes);
    m_receiveMemo->setPlainText(plainTextOf(lines));
    m_receivePreview->setCurrentWidget(m_receiveMemo);
    status(tr("Text Received from Device Sent."));
    if (information && m_host.readInformation) {
        QString message;
        // A message shows only when the host says it read the information and has something to
        // say.
        if (m_host.readInformation(lines, message) && !message.isEmpty())
            status(message);
    }
    finishReception(resource.description);
}

void LanSharePanel::receiveFile(const lan::ReceivedResource& resource, bool media)
{
    const lan::ResourceDescription parts(resource.description);
    const QString name = shownPlain(parts.fileName());
    const QString sender = shownPlain(parts.sender());
    const QString question = media
        ? tr("Do You want to Add this Media or Database File - %1 just Sent from %2").arg(name, sender)
        : tr("Do You want to Accept this File - %1 just Sent from %2").arg(name, sender);
    // The sender waits for the answer: a user in another window hears of it.
    Notifications::tellIfAway(this,
                              tr("%1 just arrived from %2: open Cryvault to accept or decline it.").arg(name, sender));
    // The sender waits for the answer, so the question does not wait forever.
    ChoiceRequest request = ChoiceRequest::yesOrNo(ChoiceRequest::Kind::Warning, tr("Receive File"), question);
    request.plainText = true;
    request.defaultButton = -1;
    // Escape gives answer 1, and anything other than 0 declines.
    request.escapeButton = 1;
    // The five-minute default unless a test changed it.
    request.timeoutMs = answerTimeoutMs();
    const int answer = Dialogs::service().choose(this, request);
    const bool yes = answer == 0;
    // A time-out is also a decline, only with its own reason for the sender.
    const bool timedOut = answer == ChoiceRequest::TimedOut;
    if (!yes) {
        resource.refused(timedOut ? tr("the receiver did not answer in time") : tr("declined by the receiver"));
        if (media) {
            // For media the preview shows the kind's icon even though nothing was saved.
            showKindIcon(m_receiveImage, name);
            m_receivePreview->setCurrentWidget(m_receiveImage);
        }
        status(media ? tr("Media %1 declined: nothing was saved.").arg(name)
                     : tr("File %1 declined: nothing was saved.").arg(name));
        finishReception(resource.description);
        return;
    }
    // The reception is finished by saveReceived when its save ends, not here.
    saveReceived(resource, parts.fileName(), media);
}

void LanSharePanel::saveReceived(const lan::ReceivedResource& resource, const QString& sentName, bool media)
{
    // Without a host folder the name goes to an empty folder part.
    const QString folder = m_host.saveFolder ? m_host.saveFolder() : QString();
    // A name with nothing usable left is saved under a name of this copy's.
    const QString name = lan::ReceivedFileSaver::savedName(sentName).isEmpty()
        ? lan::ReceivedFileSaver::fallbackName(QString())
        : sentName;
    const QString shownName = shownPlain(name);
    // The task holds its own copy of the shared stream, so the stream lives as long as the save
    // needs it.
    const std::shared_ptr<QIODevice> stream = resource.stream;
    auto* action = new WorkAction(
        shownName,
        [stream, folder, name](TaskControl& control) -> QVariant {
            const auto result =
                lan::ReceivedFileSaver::save(*stream, folder, name, [&control](qint64 done, qint64 total) {
                    // 512 of 2048 bytes done gives 25; an unknown total of 0 shows 100.
                    control.setProgress(total > 0 ? int(done * 100 / total) : 100);
                    // Returning false when the user cancelled tells the saver to stop.
                    return !control.isCancelled();
                });
            // Path and error travel together in one list, unpacked by the finished handler.
            return QStringList{result.path, result.error};
        },
        this);
    QProgressBar* bar = addTransferRow(tr("Saving %1").arg(shownName), [action] { action->cancel(); });
    connect(action, &Action::progressChanged, bar, [bar](qint64, qint64, int percent) { bar->setValue(percent); });
    // All three endings of the action call this, and each of its paths finishes the reception
    // exactly once.
    const auto done = [this, bar, resource, name, shownName, folder, media](const QString& path, const QString& error) {
        const QString& description = resource.description;
        removeTransferRow(bar);
        if (!error.isEmpty()) {
            resource.refused(error);
            status(tr("%1 could not be saved: %2").arg(shownName, shownPlain(error)));
            finishReception(description);
            return;
        }
        resource.saved();
        // The information text that came first pointed the panel at the
        // name as sent; the file may have been given another one.
        const QString asSent = folder + lan::ResourceDescription::plainFileName(name);
        if (path != asSent && m_host.fileSavedAs)
            m_host.fileSavedAs(asSent, path);
        if (media) {
            showKindIcon(m_receiveImage, path);
            m_receivePreview->setCurrentWidget(m_receiveImage);
            status(tr("Media %1 Received from Device Sent. Saved as %2").arg(shownName, path));
        } else {
            status(tr("File %1 Received from Device Sent. Saved as %2").arg(shownName, path));
        }
        finishReception(description);
    };
    connect(action, &Action::finished, this, [done](const QVariant& result) {
        const QStringList parts = result.toStringList();
        done(parts.value(0), parts.value(1));
    });
    connect(action, &Action::failed, this, [done](const QString& message) { done(QString(), message); });
    // A cancel is reported to the sender as a refusal with the reason "cancelled".
    connect(action, &Action::cancelled, this, [done] { done(QString(), tr("cancelled")); });
    action->start();
}
