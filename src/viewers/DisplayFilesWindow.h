#pragma once

#include "DisplayPaging.h"
#include "ThumbnailCache.h"

#include "browser/FolderListing.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Action;
class FileTypeCatalogue;
class QCheckBox;
class QLabel;
class QListView;
class QModelIndex;
class QToolButton;
class ThumbnailLoader;
class ThumbnailPageModel;
class TileDelegate;
struct WorkingState;

// What Display Files needs of the main window.
struct DisplayFilesContext {
    const WorkingState& state;
    const FileTypeCatalogue& fileTypes;
    // The folder to show: the one the Select tab's tiles show (a file's
    // path stands for its folder).
    std::function<QString()> shownFolder;
    std::function<void(const QString&)> selectFile;  // into ListBox1, Encrypt tab in front
    std::function<void(const QString&)> viewPicture; // View Files, Photos tab
    std::function<void()> showHelp;
};

// The Display Files window: the files of the folder the Select tab's tiles
// show, fifty to a page, pictures as thumbnails; Close or Escape ends it. The folder is
// listed and the thumbnails decoded off the window's thread; thumbnails are
// kept per file and modification time, so paging back is immediate, and the
// next page is decoded ahead while the user looks at this one.
class DisplayFilesWindow : public QWidget {
    Q_OBJECT
public:
    explicit DisplayFilesWindow(DisplayFilesContext context, QWidget* parent = nullptr);

    // Lists the folder (or a file's folder) and shows its first page; a
    // blank text keeps what the window showed.
    void openFor(const QString& folderOrFile);

    void PriorBtnClick();
    void ForwardBtnClick();
    void SelectBtnClick();
    void ViewBtnClick();
    void HelpBtnClick();
    void TileList1ItemClick(const QModelIndex& index);

    const DisplayPaging& paging() const { return m_paging; }
    const std::vector<FolderEntry>& WkArr() const { return m_files; }
    ThumbnailPageModel* pageModel() const { return m_model; }
    QListView* tileList() const { return m_tiles; }
    ThumbnailLoader* loader() const { return m_loader; }
    const ThumbnailCache& cache() const { return m_cache; }
    QString statusText() const;
    bool isListing() const { return m_listing; }

signals:
    void pageFilled();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildToolbar();
    void fillPage();
    void prefetchNextPage();
    void thumbnailArrived(const QString& key, const QImage& thumbnail);
    void setStatusText(const QString& text);
    void layoutTiles();

    DisplayFilesContext m_context;
    QToolButton* m_select = nullptr;
    QToolButton* m_prior = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_view = nullptr;
    QToolButton* m_help = nullptr;
    QToolButton* m_close = nullptr;
    QCheckBox* m_auto = nullptr;
    QListView* m_tiles = nullptr;
    QLabel* m_status = nullptr;
    ThumbnailPageModel* m_model = nullptr;
    TileDelegate* m_delegate = nullptr;
    ThumbnailLoader* m_loader = nullptr;
    ThumbnailCache m_cache;

    QString m_folder;                 // the folder listed
    std::vector<FolderEntry> m_files; // WkArr
    DisplayPaging m_paging;
    bool m_listing = false;
    quint64 m_request = 0;
    // Cancelled when a newer listing is asked for; gone once it ended.
    QPointer<Action> m_listingAction;
};
