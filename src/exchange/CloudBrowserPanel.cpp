/*
 * Builds and drives the cloud storage panel: a service chooser, rows of tool buttons, a sign-in
 * link, an item tree, and a details box with transfer progress and a picture preview. The panel
 * keeps no storage state of its own. User actions call into the CloudBrowser, and the browser's
 * signals for state, selection, preview, tree and transfer come back to slots that refresh the
 * widgets and recompute the enabled buttons through updateButtons. The CloudPanelHost callbacks
 * supply status text, the save folder, the Select tab's file and picture viewing, and each one is
 * checked before it is called. A running transfer is mirrored as an ExternalAction, so cancelling
 * and progress both pass through it.
 */
#include "exchange/CloudBrowserPanel.h"

#include "cloud/CloudNames.h"
#include "core/Action.h"
#include "core/DialogService.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using cloud::CloudBrowser;

namespace {

// One radio button of the service chooser: its object name, a caption marked for translation in
// the panel's context and translated when the button is built, and the tag handed to the browser
// when the button toggles.
struct ServiceChoice {
    const char* objectName;
    const char* caption;
    int tag;
};

constexpr ServiceChoice ServiceChoices[] = {
    {"RDBOX1", QT_TRANSLATE_NOOP("CloudBrowserPanel", "Box"), CloudBrowser::BoxTag},
    {"RDBOX2", QT_TRANSLATE_NOOP("CloudBrowserPanel", "Dropbox"), CloudBrowser::DropboxTag},
    {"RDBOX3", QT_TRANSLATE_NOOP("CloudBrowserPanel", "GDrive"), CloudBrowser::GoogleDriveTag},
    {"RDBOX4", QT_TRANSLATE_NOOP("CloudBrowserPanel", "OneDrive"), CloudBrowser::OneDriveTag},
    {"RDBOX5", QT_TRANSLATE_NOOP("CloudBrowserPanel", "Amazon Drive"), 5},
    {"RDBOX6", QT_TRANSLATE_NOOP("CloudBrowserPanel", "Other (rclone remote)"), CloudBrowser::OtherRemoteTag},
};

// The tag whose button buildControls hides and disables; it equals the literal tag given to the
// RDBOX5 entry.
constexpr int NoClientTag = 5;

// The progress bar counts from 0 to this many steps rather than in bytes, so any file size maps
// onto an int range.
constexpr int ProgressSteps = 1000;
// The preview's target height in pixels; half of it is the picture label's minimum height.
constexpr int PreviewHeight = 120;

// Adds a text-only tool button to the bar, with the caption also used as its accessible name and
// the hint as its tooltip; the bar owns the button.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setAccessibleName(caption);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    return button;
}

// A plain-text, mouse-selectable label for one detail value, so names show literally and can be
// copied; the caller places it in a layout.
QLabel* valueLabel(QWidget* parent, const char* name, const QString& accessibleName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAccessibleName(accessibleName);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

CloudBrowserPanel::CloudBrowserPanel(CloudBrowser& browser, CloudPanelHost host, QWidget* parent)
    : QWidget(parent),
      m_browser(browser),
      m_host(std::move(host))
{
    setObjectName(QStringLiteral("CloudBrowserPanel"));
    // The widgets must exist before the connections below, because every slot touches them.
    buildControls();
    connect(&m_browser, &CloudBrowser::stateChanged, this, &CloudBrowserPanel::showState);
    connect(&m_browser, &CloudBrowser::message, this, [this](const QString& text) {
        if (m_host.showStatus)
            m_host.showStatus(text);
    });
    connect(&m_browser, &CloudBrowser::signInAddress, this, &CloudBrowserPanel::showSignInAddress);
    connect(&m_browser, &CloudBrowser::treeFilled, this, &CloudBrowserPanel::treeFilled);
    connect(&m_browser, &CloudBrowser::selectionChanged, this, &CloudBrowserPanel::showSelection);
    connect(&m_browser, &CloudBrowser::previewChanged, this, &CloudBrowserPanel::showPreview);
    connect(&m_browser, &CloudBrowser::transferStarted, this, &CloudBrowserPanel::transferStarted);
    connect(&m_browser, &CloudBrowser::transferProgress, this, &CloudBrowserPanel::transferProgress);
    connect(&m_browser, &CloudBrowser::transferEnded, this, &CloudBrowserPanel::transferEnded);
    // Brings the widgets in line with the state the browser is already in, for which no
    // stateChanged will arrive.
    showState(m_browser.state());
}

void CloudBrowserPanel::buildControls()
{
    // Every control lives in this content widget, which the scroll area built at the end wraps, so
    // the panel can be smaller than its controls.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);

    m_serviceGroup = new QGroupBox(tr(" Select Cloud Storage Service "), content);
    m_serviceGroup->setObjectName(QStringLiteral("GRPBOX1"));
    m_serviceGroup->setAccessibleName(tr("Select Cloud Storage Service"));
    // The services on one line, the user's own remote with its name on the
    // next: on one line they would not fit a window of the default width.
    auto* groupLines = new QVBoxLayout(m_serviceGroup);
    groupLines->setContentsMargins(6, 2, 6, 2);
    groupLines->setSpacing(2);
    auto* choices = new QHBoxLayout;
    auto* otherLine = new QHBoxLayout;
    groupLines->addLayout(choices);
    groupLines->addLayout(otherLine);
    // Each choice gets a radio button that carries its tag as a property, and only the Other
    // remote goes on the second line; the toggled handler ignores the checked flag and passes the
    // choice's tag to RDBOX1Change.
    for (const ServiceChoice& choice : ServiceChoices) {
        auto* button = new QRadioButton(tr(choice.caption), m_serviceGroup);
        button->setObjectName(QLatin1String(choice.objectName));
        button->setAccessibleName(tr(choice.caption));
        button->setProperty("tag", choice.tag);
        (choice.tag == CloudBrowser::OtherRemoteTag ? otherLine : choices)->addWidget(button);
        connect(button, &QRadioButton::toggled, this, [this, tag = choice.tag](bool) { RDBOX1Change(tag); });
        m_serviceButtons.append(button);
    }
    choices->addStretch(1);
    // No client reaches Amazon Drive.
    for (QRadioButton* button : std::as_const(m_serviceButtons)) {
        // The button is found by its tag property, not by position, so it stays hidden wherever it
        // sits in ServiceChoices.
        if (button->property("tag").toInt() == NoClientTag) {
            button->setVisible(false);
            button->setEnabled(false);
        }
    }
    column->addWidget(m_serviceGroup);

    // The "Other" choice: a remote of the user's own rclone configuration.
    m_remoteRow = new QWidget(m_serviceGroup);
    m_remoteRow->setObjectName(QStringLiteral("RemoteRow"));
    auto* remoteLine = new QHBoxLayout(m_remoteRow);
    remoteLine->setContentsMargins(0, 0, 0, 0);
    auto* remoteCaption = new QLabel(tr("&Remote:"), m_remoteRow);
    m_remotes = new QComboBox(m_remoteRow);
    m_remotes->setObjectName(QStringLiteral("RemoteCombo"));
    m_remotes->setAccessibleName(tr("Remote"));
    m_remotes->setToolTip(tr("A remote of your own rclone configuration (rclone config)"));
    m_remotes->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_remotes->setMinimumContentsLength(12);
    remoteCaption->setBuddy(m_remotes);
    remoteLine->addWidget(remoteCaption);
    remoteLine->addWidget(m_remotes, 1);
    // The row stays hidden until the Other button is checked; the handler below shows it.
    m_remoteRow->hide();
    otherLine->addWidget(m_remoteRow, 1);
    otherLine->addStretch(0);
    // Each change of the picked remote goes straight to the browser; showUserRemotes blocks this
    // signal while it refills the list.
    connect(m_remotes, &QComboBox::currentTextChanged, this,
            [this](const QString& name) { m_browser.chooseUserRemote(name); });
    // The last button is the Other remote, because ServiceChoices ends with it; checking it shows
    // the remote row and asks the browser for the remote names, which come back through
    // userRemotesListed.
    connect(m_serviceButtons.last(), &QRadioButton::toggled, this, [this](bool checked) {
        m_remoteRow->setVisible(checked);
        if (checked)
            m_browser.listUserRemotes();
    });
    connect(&m_browser, &CloudBrowser::userRemotesListed, this, &CloudBrowserPanel::showUserRemotes);

    auto* bar = new QToolBar(content);
    bar->setObjectName(QStringLiteral("CloudToolBar"));
    bar->setAccessibleName(tr("Cloud storage"));
    m_connect = toolButton(bar, "TIConnectBtn", tr("Connect"), tr("Connect to Selected Cloud Storage"));
    m_disconnect = toolButton(bar, "TIDisconnectBtn", tr("DisConnect"), tr("Disconnect from Selected Cloud Storage"));
    // TIDisConnectBtnClick reads this box once per disconnect and then clears it.
    m_clearTokens = new QCheckBox(tr("Clear Tokens"), bar);
    m_clearTokens->setObjectName(QStringLiteral("clrAccess"));
    m_clearTokens->setAccessibleName(tr("Clear Tokens"));
    m_clearTokens->setToolTip(tr("Forget the stored sign-in when disconnecting"));
    bar->addWidget(m_clearTokens);
    column->addWidget(bar);

    // The item actions get a row of their own: in one row with the
    // connection they would not fit a window of the default width, and a
    // tool bar hides what does not fit behind an overflow button.
    auto* items = new QToolBar(content);
    items->setObjectName(QStringLiteral("CloudItemToolBar"));
    items->setAccessibleName(tr("Cloud items"));
    m_addFolder = toolButton(items, "TIAddFldrBtn", tr("Add Folder"), tr("Add Folder to Cloud Storage"));
    m_upload = toolButton(items, "TIUpLdBtn", tr("Upload"), tr("Upload to Cloud Storage"));
    m_download = toolButton(items, "TIDownldBtn", tr("Download"), tr("Download from Cloud Storage"));
    m_delete = toolButton(items, "TIDeltBtn", tr("Delete"), tr("Delete from Cloud Storage"));
    column->addWidget(items);

    auto* copies = new QToolBar(content);
    copies->setObjectName(QStringLiteral("CloudCopyToolBar"));
    copies->setAccessibleName(tr("Encrypted copies"));
    m_uploadEncrypted = toolButton(copies, "TIUpLdEncBtn", tr("Upload encrypted"),
                                   tr("Encrypt with AES-GCM under a fresh key, then upload the file and its tag"));
    m_downloadDecrypted = toolButton(copies, "TIDownldDecBtn", tr("Download and decrypt"),
                                     tr("Download an encrypted copy and decrypt it into the save-files folder"));
    column->addWidget(copies);
    connect(m_uploadEncrypted, &QToolButton::clicked, this, &CloudBrowserPanel::uploadEncryptedClick);
    connect(m_downloadDecrypted, &QToolButton::clicked, this, &CloudBrowserPanel::downloadDecryptedClick);
    // updateButtons only greys these buttons out; most click handlers also check the browser's
    // state or selection themselves.
    connect(m_connect, &QToolButton::clicked, this, &CloudBrowserPanel::TIConnectBtnClick);
    connect(m_disconnect, &QToolButton::clicked, this, &CloudBrowserPanel::TIDisConnectBtnClick);
    connect(m_addFolder, &QToolButton::clicked, this, &CloudBrowserPanel::TIAddFldrBtnClick);
    connect(m_upload, &QToolButton::clicked, this, &CloudBrowserPanel::TIUpLdBtnClick);
    connect(m_download, &QToolButton::clicked, this, &CloudBrowserPanel::TIDownldBtnClick);
    connect(m_delete, &QToolButton::clicked, this, &CloudBrowserPanel::TIDeltBtnClick);

    // The sign-in row stays hidden until showSignInAddress fills it, and showState hides it again
    // in any state other than SigningIn.
    m_signInRow = new QWidget(content);
    m_signInRow->setObjectName(QStringLiteral("SignInRow"));
    auto* signIn = new QHBoxLayout(m_signInRow);
    signIn->setContentsMargins(0, 0, 0, 0);
    m_signInAddress = new QLabel(m_signInRow);
    m_signInAddress->setObjectName(QStringLiteral("SignInAddress"));
    m_signInAddress->setAccessibleName(tr("Sign-in address"));
    m_signInAddress->setWordWrap(true);
    m_signInAddress->setTextFormat(Qt::RichText);
    m_signInAddress->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Activating the link opens the address through the dialog service; the label itself does not
    // open it.
    connect(m_signInAddress, &QLabel::linkActivated, this,
            [this](const QString& link) { Dialogs::service().openUrl(QUrl(link)); });
    m_cancelSignIn = new QPushButton(tr("Cancel sign-in"), m_signInRow);
    m_cancelSignIn->setObjectName(QStringLiteral("CancelSignInBtn"));
    m_cancelSignIn->setAccessibleName(tr("Cancel sign-in"));
    connect(m_cancelSignIn, &QPushButton::clicked, this, [this] { m_browser.cancelSignIn(); });
    signIn->addWidget(m_signInAddress, 1);
    signIn->addWidget(m_cancelSignIn);
    m_signInRow->hide();
    column->addWidget(m_signInRow);

    auto* split = new QSplitter(Qt::Horizontal, content);
    split->setObjectName(QStringLiteral("CloudSplitter"));
    split->setChildrenCollapsible(false);

    auto* treeSide = new QWidget(split);
    auto* treeColumn = new QVBoxLayout(treeSide);
    treeColumn->setContentsMargins(0, 0, 0, 0);
    auto* treeCaption = new QLabel(tr("&Cloud items:"), treeSide);
    m_tree = new QTreeView(treeSide);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setAccessibleName(tr("Cloud items"));
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setModel(m_browser.model());
    m_tree->setMinimumHeight(80);
    treeCaption->setBuddy(m_tree);
    treeColumn->addWidget(treeCaption);
    treeColumn->addWidget(m_tree, 1);
    // Moving the current row tells the browser, and its selectionChanged signal then updates the
    // details through showSelection.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { m_browser.selectItem(current); });

    m_details = new QGroupBox(tr("Details"), split);
    m_details->setObjectName(QStringLiteral("DetailsGroup"));
    m_details->setAccessibleName(tr("Details"));
    auto* details = new QVBoxLayout(m_details);
    auto* form = new QFormLayout;
    m_fileName = valueLabel(m_details, "FileName", tr("Name"));
    m_created = valueLabel(m_details, "Created", tr("Created"));
    m_size = valueLabel(m_details, "Size", tr("Size"));
    m_fileName->setWordWrap(true);
    form->addRow(tr("Name:"), m_fileName);
    form->addRow(tr("Created:"), m_created);
    form->addRow(tr("Size:"), m_size);
    details->addLayout(form);

    m_progress = new QProgressBar(m_details);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setAccessibleName(tr("Transfer progress"));
    m_progress->setRange(0, ProgressSteps);
    m_progress->hide();
    m_progressLabel = new QLabel(m_details);
    m_progressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    m_progressLabel->setTextFormat(Qt::PlainText);
    m_progressLabel->setBuddy(m_progress);
    m_cancelTransfer = new QPushButton(tr("Cancel"), m_details);
    m_cancelTransfer->setObjectName(QStringLiteral("TransferCancelBtn"));
    m_cancelTransfer->setAccessibleName(tr("Cancel"));
    m_cancelTransfer->setToolTip(tr("Cancel the transfer"));
    m_cancelTransfer->hide();
    // While an action is tracked, the cancel goes through it, and transferEnded later asks that
    // action whether a cancel was requested so it can choose between cancelled and failed;
    // otherwise the browser is asked directly.
    connect(m_cancelTransfer, &QPushButton::clicked, this, [this] {
        if (m_transferAction)
            m_transferAction->cancel();
        else
            m_browser.cancelTransfer();
    });
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_cancelTransfer);
    details->addLayout(progressRow);
    details->addWidget(m_progressLabel);

    m_picture = new QLabel(m_details);
    m_picture->setObjectName(QStringLiteral("CloudImage1"));
    m_picture->setAccessibleName(tr("Picture"));
    m_picture->setToolTip(tr("Double-click to view the picture full size"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumHeight(PreviewHeight / 2);
    // The panel filters the picture label's events to catch double-clicks, because a QLabel has no
    // signal for them.
    m_picture->installEventFilter(this);
    m_picture->hide();
    details->addWidget(m_picture, 1);
    details->addStretch(0);

    split->addWidget(treeSide);
    split->addWidget(m_details);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    // Taken as proportions until the splitter has its real width.
    split->setSizes({600, 400});
    column->addWidget(split, 1);

    // setWidgetResizable lets the content follow the viewport's size, so scroll bars appear only
    // once the content cannot shrink further.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("CloudScrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

void CloudBrowserPanel::checkServiceChoices()
{
    // Checking button 0 and then button 1 leaves button 1 checked, because radio buttons that
    // share a parent are exclusive; each change reaches the browser through the toggled handlers.
    m_serviceButtons[0]->setChecked(true);
    m_serviceButtons[1]->setChecked(true);
}

void CloudBrowserPanel::RDBOX1Change(int tag)
{
    m_browser.chooseService(tag);
}

void CloudBrowserPanel::TIConnectBtnClick()
{
    m_browser.connectService();
}

void CloudBrowserPanel::TIDisConnectBtnClick()
{
    // The checkbox applies to this one disconnect and is cleared right after it.
    m_browser.disconnectService(m_clearTokens->isChecked());
    m_clearTokens->setChecked(false);
}

void CloudBrowserPanel::TIAddFldrBtnClick()
{
    if (m_browser.state() != CloudBrowser::State::Connected)
        return;
    // An empty optional means the dialog was cancelled, and a name of only spaces is refused; any
    // other name is passed untrimmed, so " docs " keeps its spaces.
    const auto name = Dialogs::service().text(this, QObject::tr("Name"), QObject::tr("Name for new folder"));
    if (name && !name->trimmed().isEmpty())
        m_browser.addFolder(*name);
}

// Picture names get only picture types, ending in an "All Files" entry limited to picture types;
// other names add text and HTML types and a catch-all "*". TIDownldBtnClick preselects the last
// entry.
QString CloudBrowserPanel::downloadFilter(bool picture)
{
    const QString pictures = QStringLiteral("Bitmap (*.bmp);;Icon (*.ico);;Jpg (*.jpg);;Jpeg (*.jpeg);;Png (*.png);;"
                                            "Gif (*.gif);;Tif (*.tif);;Wmf (*.wmf)");
    if (picture)
        return pictures + QStringLiteral(";;All Files (*.bmp *.ico *.jpg *.jpeg *.png *.gif *.tif *.wmf)");
    return pictures + QStringLiteral(";;Txt (*.txt);;Htm (*.htm *.html);;All Files (*)");
}

void CloudBrowserPanel::TIDownldBtnClick()
{
    const auto& item = m_browser.selectedItem();
    // An empty selection or a folder does nothing; only a single file can be downloaded.
    if (!item || item->isFolder)
        return;
    FileDialogRequest request;
    request.caption = QObject::tr("Save");
    request.folder = m_host.saveFolder ? m_host.saveFolder() : QString();
    request.filter = downloadFilter(CloudBrowser::isPictureName(item->name));
    request.proposedName = cloud::plainFileName(item->name);
    // section(";;", -1) takes the last filter; for a text file that is "All Files (*)".
    request.selectedFilter = request.filter.section(QStringLiteral(";;"), -1);
    request.defaultSuffix = QStringLiteral("jpg");
    const QString target = Dialogs::service().saveFile(this, request);
    // An empty target means the save dialog was cancelled.
    if (!target.isEmpty())
        m_browser.download(*item, target);
}

// The file picked on the Select tab; without one, the user picks here.
QStringList CloudBrowserPanel::filesToUpload(const QString& caption)
{
    // The Select tab's file is used only while it names an existing regular file; otherwise the
    // open dialog runs with only its caption set, and an empty list from it means nothing is
    // uploaded.
    const QString current = m_host.currentSelectFile ? m_host.currentSelectFile() : QString();
    if (!current.isEmpty() && QFileInfo(current).isFile())
        return {current};
    return Dialogs::service().openFiles(this, FileDialogRequest{caption, {}, {}, {}, {}, {}});
}

void CloudBrowserPanel::TIUpLdBtnClick()
{
    if (m_browser.state() != CloudBrowser::State::Connected)
        return;
    const QStringList files = filesToUpload(QObject::tr("Upload"));
    if (!files.isEmpty())
        m_browser.upload(files);
}

void CloudBrowserPanel::uploadEncryptedClick()
{
    if (m_browser.state() != CloudBrowser::State::Connected)
        return;
    const QStringList files = filesToUpload(tr("Upload encrypted"));
    if (!files.isEmpty())
        m_browser.uploadEncrypted(files);
}

void CloudBrowserPanel::downloadDecryptedClick()
{
    const auto& item = m_browser.selectedItem();
    if (!item || item->isFolder)
        return;
    // The decrypted file goes to the host's save folder, or to an empty path when the host
    // provides none; no save dialog is shown.
    m_browser.downloadDecrypted(*item, m_host.saveFolder ? m_host.saveFolder() : QString());
}

void CloudBrowserPanel::showUserRemotes(const QStringList& names, const QString& failure)
{
    // The remote picked before the refresh stays picked if it is still listed; otherwise the first
    // name is picked. For example, "work" missing from {"home", "photos"} gives index -1, which is
    // raised to 0, so "home" is picked.
    const QString kept = m_remotes->currentText();
    {
        // Blocking the combo's signals keeps clear and addItems from sending every intermediate
        // name to chooseUserRemote; the single call after the block reports the final name, which
        // is empty when the list is empty.
        const QSignalBlocker quiet(m_remotes);
        m_remotes->clear();
        m_remotes->addItems(names);
        m_remotes->setCurrentIndex(std::max(0, static_cast<int>(names.indexOf(kept))));
    }
    m_browser.chooseUserRemote(m_remotes->currentText());
    if (!failure.isEmpty() && m_host.showStatus)
        m_host.showStatus(failure);
}

void CloudBrowserPanel::TIDeltBtnClick()
{
    const auto& item = m_browser.selectedItem();
    if (!item)
        return;
    // The copy taken before the modal question means deleteItem gets the item named in the
    // question, not whatever the selected item holds when the dialog returns.
    const cloud::CloudItem chosen = *item;
    if (Dialogs::service().askYesNo(this, QObject::tr("Confirm"), tr("Are you sure to delete item:") + chosen.name))
        m_browser.deleteItem(chosen);
}

void CloudBrowserPanel::CloudImage1DblClick()
{
    // m_pictureFile is set only when a preview loaded, so a double-click on an empty or failed
    // preview does nothing.
    if (!m_pictureFile.isEmpty() && m_host.viewPicture)
        m_host.viewPicture(m_pictureFile);
}

bool CloudBrowserPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the double-click; every other event goes on to the default handling.
    if (watched == m_picture && event->type() == QEvent::MouseButtonDblClick) {
        CloudImage1DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CloudBrowserPanel::showState(CloudBrowser::State state)
{
    // The service and remote choices can be changed only while disconnected, so the service cannot
    // change under a live connection.
    const bool disconnected = state == CloudBrowser::State::Disconnected;
    m_serviceGroup->setEnabled(disconnected);
    m_remoteRow->setEnabled(disconnected);
    // Visibility is decided before the address is cleared: the row shows only while signing in and
    // only once an address has arrived.
    m_signInRow->setVisible(state == CloudBrowser::State::SigningIn && !m_signInAddress->text().isEmpty());
    if (state != CloudBrowser::State::SigningIn)
        m_signInAddress->clear();
    // A disconnect drops the progress and the details; otherwise a finished bar stays in view.
    if (disconnected) {
        m_progress->hide();
        m_progressLabel->clear();
        m_fileName->clear();
        m_created->clear();
        m_size->clear();
    }
    updateButtons();
}

void CloudBrowserPanel::updateButtons()
{
    // Every flag is recomputed from the browser on each call, so any slot can call this after a
    // change. Transfers need an idle browser. Connect is enabled only while disconnected, and
    // Disconnect in every other state, signing in included.
    const CloudBrowser::State state = m_browser.state();
    const bool connected = state == CloudBrowser::State::Connected;
    const bool idle = m_browser.transfer() == CloudBrowser::Transfer::None;
    const auto& item = m_browser.selectedItem();
    m_connect->setEnabled(state == CloudBrowser::State::Disconnected);
    m_disconnect->setEnabled(state != CloudBrowser::State::Disconnected);
    m_addFolder->setEnabled(connected);
    m_upload->setEnabled(connected && idle);
    m_download->setEnabled(connected && idle && item && !item->isFolder);
    m_delete->setEnabled(connected && item.has_value());
    m_uploadEncrypted->setEnabled(connected && idle);
    // Download and decrypt also needs copyRecordOf to find a record for the selected file.
    m_downloadDecrypted->setEnabled(connected && idle && item && !item->isFolder
                                    && m_browser.copyRecordOf(*item).has_value());
}

void CloudBrowserPanel::showSignInAddress(const QUrl& address)
{
    // The address is percent-encoded and then HTML-escaped, because the label renders rich text
    // and the same string fills both the href and the visible text.
    const QString text = address.toString(QUrl::FullyEncoded).toHtmlEscaped();
    m_signInAddress->setText(tr("Sign in in your web browser. If it does not open, go to %1")
                                 .arg(QStringLiteral("<a href=\"%1\">%1</a>").arg(text)));
    m_signInRow->show();
    // The address is also opened directly; the link in the row is the fallback when that does not
    // work.
    Dialogs::service().openUrl(address);
}

void CloudBrowserPanel::treeFilled()
{
    // The host's colour arrives as an ARGB value and is applied to the model before the rows are
    // expanded.
    if (m_host.nearTopColour)
        m_browser.model()->setNearTopForeground(QColor::fromRgba(m_host.nearTopColour()));
    m_tree->expandAll();
    const auto& item = m_browser.selectedItem();
    if (item) {
        // Blocking the selection model keeps the restored current row from calling selectItem back
        // into the browser.
        const QSignalBlocker quiet(m_tree->selectionModel());
        m_tree->setCurrentIndex(m_browser.model()->indexOf(*item));
    }
    updateButtons();
}

void CloudBrowserPanel::showSelection()
{
    const auto& item = m_browser.selectedItem();
    if (!item) {
        m_fileName->clear();
        m_created->clear();
        m_size->clear();
    } else {
        m_fileName->setText(item->name);
        m_created->setText(CloudBrowser::detailsDate(*item));
        // A negative size is shown as blank rather than as a number.
        m_size->setText(item->size < 0 ? QString() : QString::number(item->size));
    }
    updateButtons();
}

void CloudBrowserPanel::showPreview(const QString& localFile)
{
    // The preview is reset first, so an empty path or an unreadable file leaves no stale picture
    // and no file to open on double-click.
    m_pictureFile.clear();
    m_picture->clear();
    m_picture->hide();
    if (localFile.isEmpty())
        return;
    QPixmap picture(localFile);
    if (picture.isNull())
        return;
    m_pictureFile = localFile;
    // The picture is scaled to fit the details box width less 20 pixels and at most PreviewHeight
    // high, keeping its aspect ratio; a 400 by 300 picture in a 220-wide box fits 200 by 120 and
    // becomes 160 by 120.
    m_picture->setPixmap(
        picture.scaled(m_details->width() - 20, PreviewHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_picture->show();
}

// A transfer runs in rclone; the panel follows it as an action, whose
// cancel stops rclone and whose progress drives the bar.
void CloudBrowserPanel::transferStarted(const QString& fileName)
{
    // The verb is fixed when the transfer starts and used by every progress label, for example
    // "300 of 900 uploaded".
    switch (m_browser.transfer()) {
    case CloudBrowser::Transfer::Upload: m_transferVerb = tr("uploaded"); break;
    case CloudBrowser::Transfer::EncryptedUpload: m_transferVerb = tr("encrypted and uploaded"); break;
    case CloudBrowser::Transfer::DecryptedDownload: m_transferVerb = tr("downloaded and decrypted"); break;
    default: m_transferVerb = tr("downloaded"); break;
    }
    // An action still tracked from an earlier transfer is ended as failed, so it does not stay
    // open alongside the new one.
    if (m_transferAction)
        m_transferAction->endFailed(QString());
    // The action's cancel goes back to the browser, and the panel is the action's parent.
    auto* action = new ExternalAction(
        fileName, [this] { m_browser.cancelTransfer(); }, this);
    // Position is capped at total and scaled to ProgressSteps, so 1.5 GB of 3 GB gives 500; a
    // total of 0 keeps the bar at 0, while the label shows the raw byte counts.
    connect(action, &Action::progressChanged, this, [this](qint64 position, qint64 total, int) {
        // The bar counts in steps so that files beyond 2 GiB fit its range.
        m_progress->setValue(total > 0 ? static_cast<int>(std::min<qint64>(position, total) * ProgressSteps / total)
                                       : 0);
        m_progressLabel->setText(tr("%1 of %2 %3").arg(position).arg(total).arg(m_transferVerb));
    });
    m_transferAction = action;
    action->start();
    m_progress->setValue(0);
    m_progress->setToolTip(fileName);
    m_progress->setAccessibleDescription(fileName);
    m_progress->show();
    m_cancelTransfer->show();
    m_progressLabel->clear();
    updateButtons();
}

void CloudBrowserPanel::transferProgress(qint64 position, qint64 total)
{
    // Progress from the browser passes through the action, whose progressChanged signal drives the
    // bar and the label.
    if (m_transferAction)
        m_transferAction->reportBytes(position, total);
}

void CloudBrowserPanel::transferEnded(bool succeeded)
{
    // Success, a requested cancel and any other failure each end the action in the matching way;
    // with no action tracked, only the widgets are updated.
    if (ExternalAction* action = m_transferAction) {
        if (succeeded)
            action->endFinished(QVariant());
        else if (action->isCancelRequested())
            action->endCancelled();
        else
            action->endFailed(QString());
    }
    m_cancelTransfer->hide();
    // A finished transfer leaves its full bar in view; a failed one goes.
    if (!succeeded) {
        m_progress->hide();
        m_progressLabel->clear();
    }
    updateButtons();
}
