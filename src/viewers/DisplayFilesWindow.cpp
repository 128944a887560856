/*
 * Shows the files of one folder as a paged grid of thumbnails. When the window is shown, it asks
 * the context for the folder and openFor lists it in the background. fillPage then puts the
 * current page slice into ThumbnailPageModel, taking each thumbnail from the window's cache or
 * asking ThumbnailLoader for it; finished thumbnails come back through thumbnailArrived, which
 * stores them in both the cache and the model. Toolbar buttons page through the listing, open a
 * picture through the context's viewPicture callback, or hand the file in the status line to
 * selectFile. The request counter keeps a stale listing from landing, and clearing the loader
 * drops thumbnails still queued for a page no longer shown.
 */
#include "DisplayFilesWindow.h"

#include "ThumbnailLoader.h"
#include "ThumbnailPageModel.h"

#include "browser/BrowserRules.h"
#include "browser/CaptionToolButton.h"
#include "browser/FileTypeCatalogue.h"
#include "browser/TileDelegate.h"
#include "core/Action.h"
#include "core/ErrorReport.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QToolButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int InitialWidth = 620;
constexpr int InitialHeight = 524;
constexpr int StatusMargin = 120;
constexpr int WindowMargin = 4;
// The thumbnail box fits inside TileCell with 16 pixels to spare across and 40 down.
const QSize ThumbnailBox(120, 90);
const QSize TileCell(136, 130);

} // namespace

DisplayFilesWindow::DisplayFilesWindow(DisplayFilesContext context, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_context(std::move(context))
{
    setObjectName(QStringLiteral("DisplayFilesWindow"));
    setWindowTitle(tr("Display Files"));
    resize(InitialWidth, InitialHeight);

    // Created in reading order, which is the keyboard order.
    buildToolbar();

    m_model = new ThumbnailPageModel(m_context.state, this);
    m_delegate = new TileDelegate(this);
    // The delegate and the list view's grid use the same cell size, which together with
    // setSpacing(0) puts every tile on the grid without gaps.
    m_delegate->setCellSize(TileCell);
    m_tiles = new QListView(this);
    m_tiles->setObjectName(QStringLiteral("TileList1"));
    m_tiles->setAccessibleName(tr("Thumbnails"));
    m_tiles->setViewMode(QListView::IconMode);
    m_tiles->setFlow(QListView::LeftToRight);
    m_tiles->setWrapping(true);
    m_tiles->setMovement(QListView::Static);
    // Adjust lays the tiles out again whenever the view's width changes, so the number of columns
    // follows the window.
    m_tiles->setResizeMode(QListView::Adjust);
    m_tiles->setUniformItemSizes(true);
    m_tiles->setSpacing(0);
    m_tiles->setGridSize(TileCell);
    m_tiles->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tiles->setItemDelegate(m_delegate);
    m_tiles->setModel(m_model);
    connect(m_tiles, &QListView::clicked, this,
            [this](const QModelIndex& index) { ErrorReport::run([&] { TileList1ItemClick(index); }); });
    // activated views the picture just as the View button does.
    connect(m_tiles, &QListView::activated, this, [this] { ErrorReport::run([&] { ViewBtnClick(); }); });

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("DisplayStatus"));
    m_status->setAccessibleName(tr("Shown file"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without this, the label's minimum width would be the width of its text, and a long path
    // would force the window wider.
    m_status->setMinimumWidth(1);

    m_loader = new ThumbnailLoader(ThumbnailBox, this);
    connect(m_loader, &ThumbnailLoader::thumbnailReady, this,
            [this](const QString& key, const QImage& thumbnail) { thumbnailArrived(key, thumbnail); });

    auto* toolbar = new QHBoxLayout;
    toolbar->addWidget(m_select);
    toolbar->addWidget(m_prior);
    toolbar->addWidget(m_forward);
    toolbar->addWidget(m_view);
    toolbar->addWidget(m_help);
    toolbar->addStretch(1);
    toolbar->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(WindowMargin, WindowMargin, WindowMargin, WindowMargin);
    layout->addLayout(toolbar);
    // On a row of its own, so the window narrows to the main window's width.
    layout->addWidget(m_auto);
    layout->addWidget(m_tiles, 1);
    // The line is the window's width less StatusMargin, the window's own
    // margins included.
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    // 120 − 2×4 = 112 pixels of spacer. Together with the 4-pixel margins on both sides, the line
    // ends StatusMargin short of the window's width.
    statusRow->addSpacing(StatusMargin - 2 * WindowMargin);
    layout->addLayout(statusRow);
}

void DisplayFilesWindow::buildToolbar()
{
    m_select =
        captionToolButton(this, "DisplaySelectBtn", tr("Select"), tr("Add the shown file to the Encrypt tab's list"));
    m_prior = captionToolButton(this, "DisplayPriorBtn", tr("Prior"), tr("The previous fifty files"));
    m_forward = captionToolButton(this, "DisplayForwardBtn", tr("Forward"), tr("The next fifty files"));
    m_view = captionToolButton(this, "DisplayViewBtn", tr("View"), tr("Show the selected picture"));
    m_help = captionToolButton(this, "DisplayHelpBtn", tr("Help"), tr("Show help"));
    m_close = captionToolButton(this, "DisplayCloseBtn", tr("Close"), tr("Close this window (Esc)"));
    m_auto = new QCheckBox(tr("Display Photo every Click"), this);
    m_auto->setObjectName(QStringLiteral("CHKAUTO"));
    m_auto->setAccessibleName(m_auto->text());
    m_auto->setToolTip(m_auto->text());

    connect(m_select, &QToolButton::clicked, this, [this] { ErrorReport::run([&] { SelectBtnClick(); }); });
    connect(m_prior, &QToolButton::clicked, this, [this] { ErrorReport::run([&] { PriorBtnClick(); }); });
    connect(m_forward, &QToolButton::clicked, this, [this] { ErrorReport::run([&] { ForwardBtnClick(); }); });
    connect(m_view, &QToolButton::clicked, this, [this] { ErrorReport::run([&] { ViewBtnClick(); }); });
    connect(m_help, &QToolButton::clicked, this, [this] { ErrorReport::run([&] { HelpBtnClick(); }); });
    connect(m_close, &QToolButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc closes the window by the same slot as the Close button.
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void DisplayFilesWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The shownFolder callback may be unset; the empty path then makes openFor return without
    // doing anything.
    ErrorReport::run([&] { openFor(m_context.shownFolder ? m_context.shownFolder() : QString()); });
}

void DisplayFilesWindow::hideEvent(QHideEvent* event)
{
    // Nobody looks at the pictures still queued; the ones made so far stay
    // kept for the next time.
    m_loader->clear();
    QWidget::hideEvent(event);
}

void DisplayFilesWindow::openFor(const QString& folderOrFile)
{
    const QString folder = BrowserRules::displayFolderOf(folderOrFile);
    // On this early return, m_folder and the current page stay as they were.
    if (folder.isEmpty())
        return;
    m_folder = folder;
    // A listing still running is for a folder no longer wanted.
    if (m_listingAction)
        m_listingAction->cancel();
    // Each call gets a fresh number. A result whose number is no longer the latest is dropped
    // below, which covers a listing that finishes before its cancel takes hold.
    const quint64 request = ++m_request;
    m_listing = true;
    m_tiles->setCursor(Qt::BusyCursor);
    // The listing works on its own copies of the folder and the catalogue, and receives the cancel
    // flag so it can stop early.
    FileTypeCatalogue catalogue = m_context.fileTypes;
    m_listingAction = Actions::run<FolderListing>(
        this, folder,
        [folder, catalogue](TaskControl& control) {
            return FolderListingRules::listFiles(folder, catalogue, control.cancelFlag());
        },
        [this, request](const FolderListing& listing) {
            if (request != m_request)
                return;
            m_listing = false;
            // Only the latest request's result clears the busy cursor.
            m_tiles->unsetCursor();
            m_files = listing.entries;
            // The paging is reset for the new file count before the first page is filled.
            m_paging.open(static_cast<int>(m_files.size()));
            ErrorReport::run([&] { fillPage(); });
        });
}

void DisplayFilesWindow::fillPage()
{
    // Requests still queued for the previous page are dropped before the new page asks for its
    // own.
    m_loader->clear();
    // L1 and L2 are clamped into the listing. With 120 files and a page from 100 to 150, the page
    // holds rows 100 to 119; an end below the start gives an empty page.
    const int first = std::clamp(m_paging.L1, 0, static_cast<int>(m_files.size()));
    const int end = std::clamp(m_paging.L2, first, static_cast<int>(m_files.size()));
    std::vector<FolderEntry> page(m_files.begin() + first, m_files.begin() + end);
    m_model->setPage(std::move(page));
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // Rows that already hold a thumbnail are skipped.
        if (!m_model->isPending(row))
            continue;
        const QString key = m_model->keyAt(row);
        if (const QImage* cached = m_cache.find(key))
            m_model->setThumbnail(key, *cached);
        else
            m_loader->request(key, m_model->entryAt(row)->path, 1);
    }
    prefetchNextPage();
    m_tiles->scrollToTop();
    setStatusText(m_folder);
    emit pageFilled();
}

void DisplayFilesWindow::prefetchNextPage()
{
    const int total = static_cast<int>(m_files.size());
    const int end = std::min(m_paging.L2 + DisplayPaging::PageSize, total);
    // Starts where the shown page ends, capped at the end of the listing; max guards against a
    // negative L2.
    for (int i = std::max(m_paging.L2, 0); i < end; ++i) {
        const FolderEntry& entry = m_files[static_cast<std::size_t>(i)];
        if (!ThumbnailPageModel::isPictureExtension(entry.badge))
            continue;
        // The key includes the modification time and size, so a file changed since its thumbnail
        // was made gets a new key and is loaded again.
        const QString key = ThumbnailCache::keyFor(entry.path, entry.modified, entry.size);
        if (!m_cache.find(key))
            m_loader->request(key, entry.path, 0);
    }
}

void DisplayFilesWindow::thumbnailArrived(const QString& key, const QImage& thumbnail)
{
    // Caching first means that a page shown again later finds the thumbnail without a new request.
    m_cache.insert(key, thumbnail);
    m_model->setThumbnail(key, thumbnail);
}

void DisplayFilesWindow::PriorBtnClick()
{
    m_paging.prior();
    // fillPage clears the loader queue and scrolls back to the top for the new page.
    fillPage();
}

void DisplayFilesWindow::ForwardBtnClick()
{
    m_paging.forward();
    fillPage();
}

void DisplayFilesWindow::TileList1ItemClick(const QModelIndex& index)
{
    // entryAt may return null for a row that is not on the page; such a click does nothing.
    const FolderEntry* entry = m_model->entryAt(index.row());
    if (!entry)
        return;
    setStatusText(entry->path);
    // Viewing on a click needs all three: the checkbox checked, a picture extension and a
    // viewPicture callback.
    if (m_auto->isChecked() && ThumbnailPageModel::isPictureExtension(entry->badge) && m_context.viewPicture)
        m_context.viewPicture(entry->path);
}

void DisplayFilesWindow::ViewBtnClick()
{
    // Goes by the tile selection rather than the status line, so it works even while the status
    // shows the folder.
    const QModelIndexList selected = m_tiles->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const FolderEntry* entry = m_model->entryAt(selected.first().row());
    if (entry && ThumbnailPageModel::isPictureExtension(entry->badge) && m_context.viewPicture)
        m_context.viewPicture(entry->path);
}

void DisplayFilesWindow::SelectBtnClick()
{
    // The line also shows the folder; only a file goes into the list.
    const QString path = statusText().trimmed();
    // After a page fill the line holds the folder, so the button does nothing until a tile has
    // been clicked.
    if (!QFileInfo(path).isFile())
        return;
    if (m_context.selectFile)
        m_context.selectFile(path);
    // The window closes even when there is no selectFile callback.
    close();
}

void DisplayFilesWindow::HelpBtnClick()
{
    if (m_context.showHelp)
        m_context.showHelp();
}

QString DisplayFilesWindow::statusText() const
{
    return m_status->text();
}

void DisplayFilesWindow::setStatusText(const QString& text)
{
    m_status->setText(text);
    // The tooltip repeats the text, because a narrow label may cut off a long path.
    m_status->setToolTip(text);
}
