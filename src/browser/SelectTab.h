#pragma once

#include "BrowserRules.h"
#include "FolderListing.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class Action;
class FileTypeCatalogue;
class FolderTreeModel;
class QComboBox;
class QFileSystemWatcher;
class QListView;
class QModelIndex;
class QTimer;
class QToolButton;
class QTreeView;
class TileDelegate;
class TileListModel;
struct WorkingState;

// What the Select tab needs of the main window.
struct SelectTabContext {
    WorkingState& state;
    FileTypeCatalogue& fileTypes;
    std::function<void(const QString&)> setStatus;
    std::function<QString()> status;
    std::function<void(const QString&)> addSelectedFile; // ListBox1
    std::function<void()> showEncryptTab;
    std::function<void(const QString&)> viewFile; // the View action
    std::function<void()> showHelp;
};

// The Select tab: walks the folders as coloured tiles (TileList1) or as a
// tree (TreeViewDir1) in the same place, switched with "Toggle", filtered
// with CMBFILTER; "View" shows the current file and "Select" puts it into
// the Encrypt tab's list. Folders are listed off the window's thread; the
// listed folder is watched, and when it disappears the nearest folder above
// it that still exists is listed instead.
class SelectTab : public QWidget {
    Q_OBJECT
public:
    explicit SelectTab(SelectTabContext context, QWidget* parent = nullptr);

    // Display Files: opening it for the status line, and whether it is open.
    void setDisplayFiles(std::function<void()> open, std::function<bool()> isOpen);

    // The folder the tiles start in: the user's home folder stands for the
    // drive's root.
    QString startFolder(const QString& setFolder) const;

    // Start-up and the tree.
    void showFolderTree();
    void showTileList();
    void setUpFolderTreeColumns();
    void loadFolderTree(const QString& folder);

    // Fills the tile list for folder; the listing runs off the window's
    // thread and tileListFilled follows on the window's thread.
    void fillTileList(const QString& folder);
    bool isFilling() const { return m_filling; }
    // The folder the tiles show, or are being filled with; empty before the
    // first fill.
    QString tilesFolder() const { return m_tilesFolder; }
    // The first fill at start-up: in the start folder, leaving the status
    // line to the messages of start-up.
    void fillStartTileList(const QString& setFolder);

    // Handlers.
    void TSOpenBtnClick();
    void TSSelBtnClick();
    void TSTogBtnClick();
    void TSHelpBtnClick();
    void CMBFILTERChange();
    void TileList1TileClick(const QModelIndex& index);
    void TreeViewDir1AfterExpandNode(const QModelIndex& index);
    void TreeViewDir1AfterCollapseNode(const QModelIndex& index);
    void TreeViewDir1AfterSelectNode(const QModelIndex& index);
    void TreeViewDir1NodeClick(const QModelIndex& index);
    void TreeViewDir1NodeDblClick(const QModelIndex& index);

    QListView* tileList() const { return m_tiles; }
    QTreeView* folderTree() const { return m_tree; }
    TileListModel* tileModel() const { return m_tileModel; }
    FolderTreeModel* treeModel() const { return m_treeModel; }
    BrowserRules::TileGrid tileGrid() const { return m_grid; }
    QString PARENTDIR;
    bool SKIP_FLG = false;

signals:
    void tileListFilled(const QString& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void buildViews();
    void fill(const QString& folder, bool quiet);
    void listingArrived(FolderListing listing, quint64 request);
    void folderChanged(const QString& path);
    void layoutTiles();
    void treeFolderShown(const QModelIndex& index);
    QString treePath(const QModelIndex& index) const;
    QModelIndex selectedTile() const;
    bool tilesShown() const;

    SelectTabContext m_context;
    std::function<void()> m_openDisplayFiles;
    std::function<bool()> m_displayFilesOpen;

    QToolButton* m_view = nullptr;
    QToolButton* m_select = nullptr;
    QComboBox* m_filter = nullptr;
    QToolButton* m_toggle = nullptr;
    QToolButton* m_help = nullptr;
    QListView* m_tiles = nullptr;
    TileListModel* m_tileModel = nullptr;
    TileDelegate* m_delegate = nullptr;
    QTreeView* m_tree = nullptr;
    FolderTreeModel* m_treeModel = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_refresh = nullptr;

    BrowserRules::TileGrid m_grid;
    bool m_filling = false;
    bool m_quietFill = false;
    QString m_listedFolder;
    QString m_tilesFolder;
    int m_listedFilter = -1;
    quint64 m_request = 0;
    // Cancelled when a newer listing is asked for; gone once it ended.
    QPointer<Action> m_listingAction;
    QString m_reselect;
    QString m_reveal; // the folder the tree scrolls to once its parent is read
};
