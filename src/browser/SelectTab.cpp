/*
 * Runs the Select tab, where the user browses a folder as a grid of tiles or as a folder tree and
 * picks a file for the Encrypt tab. A fill hands listTiles a copy of the catalogue to run off the
 * window's thread and cancels the previous run; listingArrived shows only the newest listing. A
 * watcher on the listed folder restarts a single-shot timer whose timeout refills, keeping the
 * selected tile. Tiles and tree share SETFOLDER and CURRFILE_PATH in the working state, and
 * SKIP_FLG silences the tree's handlers while the program moves the tree itself.
 */
#include "SelectTab.h"

#include "CaptionToolButton.h"
#include "ColourContrast.h"
#include "FileTypeCatalogue.h"
#include "FolderTreeModel.h"
#include "TileDelegate.h"
#include "TileListModel.h"
#include "TileRoles.h"

#include "core/Action.h"
#include "core/ErrorReport.h"
#include "core/WorkingState.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QToolButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int TreeColumnWidth = 200;
// The timer restarts at every change, so a refill runs only once 250 ms pass without one.
constexpr int RefreshDelayMs = 250;

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString nameOf(const QString& path)
{
    return QFileInfo(QDir::fromNativeSeparators(path)).fileName();
}

} // namespace

SelectTab::SelectTab(SelectTabContext context, QWidget* parent)
    : QWidget(parent),
      m_context(std::move(context))
{
    // Created in reading order, which is the keyboard order.
    buildToolbar();
    buildViews();

    m_watcher = new QFileSystemWatcher(this);
    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(RefreshDelayMs);
    // A folder that changes often is listed again once it settles, not at
    // every file it gains.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_refresh, qOverload<>(&QTimer::start));
    // The timeout refills SETFOLDER, the folder being shown, whatever path the watcher reported.
    connect(m_refresh, &QTimer::timeout, this,
            [this] { ErrorReport::run([&] { folderChanged(m_context.state.SETFOLDER); }); });
}

void SelectTab::buildToolbar()
{
    m_view = captionToolButton(this, "TSOpenBtn", tr("View"), tr("Show the current file"));
    m_select = captionToolButton(this, "TSSelBtn", tr("Select"), tr("Add the selected file to the Encrypt tab's list"));
    auto* filterLabel = new QLabel(tr("Filter:"), this);
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("CMBFILTER"));
    m_filter->setAccessibleName(tr("Filter"));
    m_filter->addItems(m_context.fileTypes.filterLabels());
    // Starts on row TOTAL_FILTERS, the row CMBFILTERChange treats as All Files.
    m_filter->setCurrentIndex(m_context.fileTypes.TOTAL_FILTERS);
    m_filter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_filter->setMinimumContentsLength(6);
    filterLabel->setBuddy(m_filter);
    m_toggle = captionToolButton(this, "TSTogBtn", tr("Toggle"), tr("Switch between the folder tree and the tiles"));
    m_help = captionToolButton(this, "TSHelpBtn", tr("Help"), tr("Show help"));

    connect(m_view, &QToolButton::clicked, this, [this] { ErrorReport::run([&] { TSOpenBtnClick(); }); });
    connect(m_select, &QToolButton::clicked, this, [this] { ErrorReport::run([&] { TSSelBtnClick(); }); });
    connect(m_toggle, &QToolButton::clicked, this, [this] { ErrorReport::run([&] { TSTogBtnClick(); }); });
    connect(m_help, &QToolButton::clicked, this, [this] { ErrorReport::run([&] { TSHelpBtnClick(); }); });
    // Every change of filter goes through CMBFILTERChange, which refills the tiles or refilters
    // the tree.
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this] { ErrorReport::run([&] { CMBFILTERChange(); }); });

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_view);
    row->addWidget(m_select);
    row->addWidget(filterLabel);
    row->addWidget(m_filter, 1);
    row->addWidget(m_toggle);
    row->addWidget(m_help);

    // buildViews fetches this layout back through layout(), so buildToolbar must run first.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(row);
}

void SelectTab::buildViews()
{
    m_tileModel = new TileListModel(m_context.state, this);
    m_delegate = new TileDelegate(this);
    m_tiles = new QListView(this);
    m_tiles->setObjectName(QStringLiteral("TileList1"));
    m_tiles->setAccessibleName(tr("Files"));
    m_tiles->setViewMode(QListView::IconMode);
    m_tiles->setFlow(QListView::LeftToRight);
    m_tiles->setWrapping(true);
    m_tiles->setMovement(QListView::Static);
    m_tiles->setResizeMode(QListView::Adjust);
    // Uniform sizes let the view lay out without asking each tile; layoutTiles sets the one grid
    // size.
    m_tiles->setUniformItemSizes(true);
    m_tiles->setSpacing(0);
    m_tiles->setSelectionMode(QAbstractItemView::SingleSelection);
    // The vertical bar is always shown so that layoutTiles can subtract its fixed width from the
    // area.
    m_tiles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_tiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tiles->setItemDelegate(m_delegate);
    m_tiles->setModel(m_tileModel);
    // The filter catches resizes to size the grid, and Return or Enter to open the current tile.
    m_tiles->installEventFilter(this);
    connect(m_tiles, &QListView::clicked, this,
            [this](const QModelIndex& index) { ErrorReport::run([&] { TileList1TileClick(index); }); });

    m_treeModel = new FolderTreeModel(this);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("TreeViewDir1"));
    m_tree->setAccessibleName(tr("Folder tree"));
    m_tree->setModel(m_treeModel);
    m_tree->setUniformRowHeights(true);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->hide();
    // Stays hidden and disabled until showFolderTree, so it takes no focus while the tiles are
    // shown.
    m_tree->setEnabled(false);
    // The way to the folder opens as the file system model reads it; the
    // folder is brought into view once its parent has arrived.
    connect(m_treeModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        // m_reveal is set by loadFolderTree; only the load of its parent folder can place it, and
        // it is cleared after one scroll.
        if (m_reveal.isEmpty() || QFileInfo(m_reveal).absolutePath() != loaded)
            return;
        m_tree->scrollTo(m_treeModel->index(m_reveal), QAbstractItemView::PositionAtCenter);
        m_reveal.clear();
    });
    connect(m_tree, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { ErrorReport::run([&] { TreeViewDir1AfterExpandNode(index); }); });
    connect(m_tree, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { ErrorReport::run([&] { TreeViewDir1AfterCollapseNode(index); }); });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { ErrorReport::run([&] { TreeViewDir1AfterSelectNode(index); }); });
    connect(m_tree, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { ErrorReport::run([&] { TreeViewDir1NodeClick(index); }); });
    connect(m_tree, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { ErrorReport::run([&] { TreeViewDir1NodeDblClick(index); }); });

    // The tiles and the tree share the space below the toolbar, one of them hidden at a time.
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    box->addWidget(m_tiles, 1);
    box->addWidget(m_tree, 1);
}

void SelectTab::setDisplayFiles(std::function<void()> open, std::function<bool()> isOpen)
{
    // Either callback may be empty; TSTogBtnClick checks both before calling.
    m_openDisplayFiles = std::move(open);
    m_displayFilesOpen = std::move(isOpen);
}

QString SelectTab::startFolder(const QString& setFolder) const
{
    const QString folder = setFolder.trimmed();
    // A blank folder or one equal to FILE_DELIM starts at the home folder; "  " trims to empty and
    // opens the home folder.
    if (folder.isEmpty() || folder == m_context.state.FILE_DELIM)
        return nativePath(QDir::homePath());
    return folder;
}

// ---- Showing the tree or the tiles

bool SelectTab::tilesShown() const
{
    // isHidden rather than isVisible, so the answer holds while the whole tab is off screen.
    return !m_tiles->isHidden();
}

void SelectTab::showFolderTree()
{
    m_tiles->hide();
    m_tree->show();
    m_tree->setEnabled(true);
    QPalette palette = m_tree->palette();
    // The tree's text colour is FONT_COLOR as ColourContrast adjusts it against the tree's
    // background.
    palette.setColor(
        QPalette::Text,
        ColourContrast::readableOn(QColor::fromRgba(m_context.state.FONT_COLOR), palette.color(QPalette::Base)));
    m_tree->setPalette(palette);
}

void SelectTab::showTileList()
{
    m_tree->hide();
    m_tree->setEnabled(false);
    m_tiles->show();
    // The tree may have moved to another folder or filter meanwhile; the
    // tiles follow it.
    const bool stale = m_tileModel->rowCount() > 0 && !m_filling
        && (m_listedFolder != m_context.state.SETFOLDER || m_listedFilter != m_filter->currentIndex());
    if (stale && !m_listedFolder.isEmpty())
        fill(m_context.state.SETFOLDER, false);
}

void SelectTab::setUpFolderTreeColumns()
{
    QHeaderView* header = m_tree->header();
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    for (int column = 0; column < FolderTreeModel::ColumnCount; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        // Every column starts at the same width and can be resized by the user, with none
        // stretched.
        header->resizeSection(column, TreeColumnWidth);
    }
}

void SelectTab::loadFolderTree(const QString& folder)
{
    const QString drive = nativePath(QDir::rootPath());
    // setRootPath starts the model reading, so it is called only when the root differs.
    if (m_treeModel->rootPath() != QDir::rootPath())
        m_treeModel->setRootPath(QDir::rootPath());
    // An empty folder opens the root; any other goes through nearestExistingFolder first.
    const QString target = BrowserRules::nearestExistingFolder(folder.isEmpty() ? drive : folder);
    const QModelIndex index = m_treeModel->index(QDir::fromNativeSeparators(target));
    // A path the model cannot map leaves the tree where it was.
    if (!index.isValid())
        return;
    // Opening the way to the folder is the program's doing, not the user's
    // choice of a folder.
    SKIP_FLG = true;
    // Expands the folder and every folder above it, so the whole way down to it is open.
    for (QModelIndex up = index; up.isValid(); up = up.parent())
        m_tree->expand(up);
    m_tree->setCurrentIndex(index);
    SKIP_FLG = false;
    m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
    // scrollTo may run before the rows are loaded; directoryLoaded repeats it once the parent
    // arrives.
    m_reveal = QDir::fromNativeSeparators(target);
}

// ---- Filling the tiles

void SelectTab::fillTileList(const QString& folder)
{
    fill(folder, false);
}

void SelectTab::fillStartTileList(const QString& setFolder)
{
    fill(startFolder(setFolder), true);
}

void SelectTab::fill(const QString& folder, bool quiet)
{
    // A listing still running is for a folder no longer wanted.
    if (m_listingAction)
        m_listingAction->cancel();
    // Each fill gets a new number, and listingArrived drops any listing whose number is older.
    const quint64 request = ++m_request;
    m_filling = true;
    m_quietFill = quiet;
    m_tiles->setCursor(Qt::BusyCursor);

    const QString target = BrowserRules::nearestExistingFolder(folder.isEmpty() ? QDir::rootPath() : folder);
    // A refill that will reselect a tile keeps the old tiles until the new listing arrives; any
    // other fill empties the grid at once.
    if (m_reselect.isEmpty())
        m_tileModel->clear();
    WorkingState& state = m_context.state;
    // SETFOLDER changes now, before the listing comes back, so handlers that run meanwhile see the
    // new folder.
    state.SETFOLDER = target;
    m_tilesFolder = target;
    if (!quiet)
        m_context.setStatus(target);

    const int row = m_filter->currentIndex();
    m_listedFilter = row;
    // The worker gets its own copy, because ProcessFile changes the shared catalogue's flags on
    // this thread.
    FileTypeCatalogue catalogue = m_context.fileTypes;
    m_listingAction = Actions::run<FolderListing>(
        this, target,
        [target, catalogue, row](TaskControl& control) {
            return FolderListingRules::listTiles(target, catalogue, row, control.cancelFlag());
        },
        [this, request](FolderListing listing) {
            // The request number travels with the result so listingArrived can tell a late answer
            // from the current one.
            ErrorReport::run([&] { listingArrived(std::move(listing), request); });
        });
}

void SelectTab::listingArrived(FolderListing listing, quint64 request)
{
    // A newer fill has started since, and its own listing will follow.
    if (request != m_request)
        return;
    const QString folder = listing.folder;
    m_tileModel->setListing(std::move(listing));
    m_filling = false;
    m_tiles->unsetCursor();

    // Only the listed folder is watched: the previous one is dropped when the folder changes.
    if (!m_listedFolder.isEmpty() && m_listedFolder != folder)
        m_watcher->removePath(m_listedFolder);
    m_listedFolder = folder;
    if (!m_watcher->directories().contains(folder))
        m_watcher->addPath(folder);

    const int keep = m_reselect.isEmpty() ? -1 : m_tileModel->rowOf(m_reselect);
    m_reselect.clear();
    // Row 0 is the up tile and is never restored; -1 means the remembered file is gone, so the
    // view goes back to the top.
    if (keep > 0) {
        m_tiles->setCurrentIndex(m_tileModel->index(keep));
    } else {
        m_tiles->clearSelection();
        m_tiles->scrollToTop();
    }
    // Quiet fills leave the status line alone, so a message on it survives a refresh.
    if (!m_quietFill)
        m_context.setStatus(folder);
    emit tileListFilled(folder);
}

void SelectTab::folderChanged(const QString& path)
{
    // A change during a fill is covered by the listing already running.
    if (m_filling || path.isEmpty())
        return;
    if (!QFileInfo(QDir::fromNativeSeparators(path)).isDir()) {
        // The folder is gone: show the nearest one above it that is left.
        const QString left = BrowserRules::nearestExistingFolder(path);
        PARENTDIR = left;
        fill(left, false);
        return;
    }
    // While the tree is shown the tiles wait; showTileList refills them once they are stale.
    if (!tilesShown())
        return;
    // The selected tile's path is remembered so listingArrived can put the selection back after
    // the quiet refill.
    if (const FolderEntry* entry = m_tileModel->entryAt(selectedTile().row()))
        m_reselect = entry->path;
    fill(path, true);
}

// ---- Tile grid: pages of columns x rows tiles

bool SelectTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tiles) {
        if (event->type() == QEvent::Resize) {
            // Each resize recomputes the grid so that a page of tiles fills the view.
            layoutTiles();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_tiles->currentIndex().isValid()) {
                ErrorReport::run([&] { TileList1TileClick(m_tiles->currentIndex()); });
                // Return or Enter on the current tile acts as a click and is consumed.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SelectTab::layoutTiles()
{
    // tileGridFor picks the columns and rows from the view size and the previous grid.
    m_grid = BrowserRules::tileGridFor(m_tiles->size(), m_grid);
    const QSize area = m_tiles->maximumViewportSize() - QSize(m_tiles->verticalScrollBar()->sizeHint().width(), 0);
    // Cells split the area evenly, 48 pixels being the least side: 600 by 400 pixels in 4 columns
    // and 3 rows gives 150 by 133.
    const QSize cell(std::max(48, area.width() / m_grid.columns), std::max(48, area.height() / m_grid.rows));
    // Unchanged sizes return early, so a resize that keeps the grid does not lay out every tile
    // again.
    if (cell == m_delegate->cellSize() && m_tiles->gridSize() == cell)
        return;
    m_delegate->setCellSize(cell);
    m_tiles->setGridSize(cell);
    // One arrow press scrolls one row of tiles.
    m_tiles->verticalScrollBar()->setSingleStep(cell.height());
}

QModelIndex SelectTab::selectedTile() const
{
    const QModelIndexList selected = m_tiles->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

// ---- Handlers

void SelectTab::TileList1TileClick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    WorkingState& state = m_context.state;
    // Row 0 is always taken as the up tile, whatever the listing holds there.
    if (index.row() == 0) {
        // Up from the folder shown, wherever the user came from.
        const QString up = BrowserRules::upOneFolder(state.SETFOLDER);
        PARENTDIR = up;
        fill(up, false);
        return;
    }
    const FolderEntry* entry = m_tileModel->entryAt(index.row());
    if (!entry)
        return;
    if (entry->folder) {
        QString target = BrowserRules::folderTileTarget(entry->path);
        // A target that comes back blank opens the root instead.
        if (target.trimmed().isEmpty())
            target = nativePath(QDir::rootPath());
        PARENTDIR = target;
        fill(target, false);
        return;
    }
    // A file tile only becomes the current file and is classified into the catalogue's flags;
    // showing it is left to the View button.
    state.CURRFILE_PATH = entry->path;
    state.CURRFILE_NAME = nameOf(entry->path);
    m_context.fileTypes.ProcessFile(entry->path);
    m_context.setStatus(entry->path);
}

void SelectTab::TSOpenBtnClick()
{
    const QString path = m_context.state.CURRFILE_PATH;
    // A folder's name may look like a file's; it is not a file to show.
    if (path.trimmed().isEmpty() || QFileInfo(QDir::fromNativeSeparators(path.trimmed())).isDir())
        return;
    // Without a viewer callback, View does nothing.
    if (m_context.viewFile)
        m_context.viewFile(path);
}

void SelectTab::TSSelBtnClick()
{
    const QString pleaseSelect = tr("Please Select a File below.");
    QString chosen;
    if (tilesShown()) {
        // In tile mode only a selected file tile counts; a folder tile or no selection gives the
        // prompt.
        if (const FolderEntry* entry = m_tileModel->entryAt(selectedTile().row()); entry && !entry->folder)
            chosen = entry->path;
    } else if (m_tree->currentIndex().isValid()) {
        // The current file the status line shows, not the line's text itself,
        // which may hold a message by now.
        const QString current = m_context.state.CURRFILE_PATH;
        if (!current.isEmpty() && !QFileInfo(QDir::fromNativeSeparators(current)).isDir())
            chosen = current;
    }
    // With nothing chosen, the prompt goes on the status line and the Encrypt tab is left as it
    // is.
    if (chosen.isEmpty()) {
        m_context.setStatus(pleaseSelect);
        return;
    }
    // The file is added first, then the Encrypt tab is shown.
    m_context.addSelectedFile(chosen);
    m_context.showEncryptTab();
}

void SelectTab::TSTogBtnClick()
{
    WorkingState& state = m_context.state;
    const bool displayOpen = m_displayFilesOpen && m_displayFilesOpen();
    // toggleStep decides, from the count, whether Display Files is open and whether the status
    // line is blank, which view comes next and whether to open Display Files.
    const BrowserRules::ToggleStep step =
        BrowserRules::toggleStep(state.TOGGLE_COUNT, displayOpen, m_context.status().trimmed().isEmpty());
    if (step.view == BrowserRules::SelectView::Tree) {
        // The tree is reloaded at SETFOLDER each time it is shown, so it follows folders the tiles
        // moved to.
        loadFolderTree(state.SETFOLDER);
        showFolderTree();
    } else {
        showTileList();
    }
    if (step.openDisplayFiles && m_openDisplayFiles)
        m_openDisplayFiles();
    // The count is stored last, after both views and Display Files have been handled.
    state.TOGGLE_COUNT = step.nextCount;
}

void SelectTab::TSHelpBtnClick()
{
    if (m_context.showHelp)
        m_context.showHelp();
}

void SelectTab::CMBFILTERChange()
{
    // In tile mode the new filter takes effect through a refill, which reads the filter box
    // itself.
    if (tilesShown()) {
        m_tiles->clearSelection();
        fill(m_context.state.SETFOLDER, false);
        return;
    }
    const int row = m_filter->currentIndex();
    // "All Files" is every file here, with or without an extension.
    QStringList masks;
    if (row != m_context.fileTypes.TOTAL_FILTERS)
        masks = m_context.fileTypes.filterMasks(row).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    m_treeModel->setNameFilters(masks);
}

QString SelectTab::treePath(const QModelIndex& index) const
{
    // Column 0, so any cell of a row gives the same path.
    return nativePath(m_treeModel->filePath(index.siblingAtColumn(0)));
}

void SelectTab::treeFolderShown(const QModelIndex& index)
{
    // Expanding or collapsing a folder makes it SETFOLDER without changing the current file.
    if (SKIP_FLG || !index.isValid())
        return;
    const QString path = treePath(index);
    m_context.state.SETFOLDER = path;
    m_context.setStatus(path);
}

void SelectTab::TreeViewDir1AfterExpandNode(const QModelIndex& index)
{
    treeFolderShown(index);
}

void SelectTab::TreeViewDir1AfterCollapseNode(const QModelIndex& index)
{
    treeFolderShown(index);
}

void SelectTab::TreeViewDir1AfterSelectNode(const QModelIndex& index)
{
    if (SKIP_FLG || !index.isValid())
        return;
    WorkingState& state = m_context.state;
    const QString path = treePath(index);
    // CURRFILE_PATH takes folders too, which is why View and Select check for a folder.
    state.CURRFILE_PATH = path;
    if (m_treeModel->isDir(index.siblingAtColumn(0))) {
        state.SETFOLDER = path;
    } else {
        state.CURRFILE_NAME = nameOf(path);
        m_context.fileTypes.ProcessFile(path);
    }
    m_context.setStatus(path);
}

void SelectTab::TreeViewDir1NodeClick(const QModelIndex& /*index*/)
{
    // A click puts the current path back on the status line, which a prompt may have replaced.
    m_context.setStatus(m_context.state.CURRFILE_PATH);
}

void SelectTab::TreeViewDir1NodeDblClick(const QModelIndex& index)
{
    // A double-click on a folder toggles it, as expanding on double-click is switched off; on a
    // file it opens the viewer.
    if (index.isValid() && m_treeModel->isDir(index.siblingAtColumn(0))) {
        m_tree->setExpanded(index.siblingAtColumn(0), !m_tree->isExpanded(index.siblingAtColumn(0)));
        return;
    }
    TSOpenBtnClick();
}
