#pragma once

#include "Algorithm.h"
#include "BatchLayout.h"
#include "WorkbenchContext.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QHBoxLayout;
class QMimeData;
class QPushButton;
class QToolButton;
struct FolderListing;

// The list view behind ListBox1: takes files dropped from a file manager and
// removes the selected entry on the Delete key.
class SelectedFilesView : public QListWidget {
    Q_OBJECT
public:
    explicit SelectedFilesView(QWidget* parent = nullptr);

signals:
    void filesDropped(const QStringList& paths);
    void deleteRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The Encrypt tab's list of files picked for work (ListBox1) with its
// "Select", "Folder" and "View" buttons. A click on an entry puts the file
// into the file field the user last entered on the active panel. A folder
// added to the list adds its files, those of its subfolders included; each
// keeps the folder it came from, so that a batch can write its outputs in
// the same layout.
class SelectedFilesList : public QWidget {
    Q_OBJECT
public:
    // The panel in front: its algorithm and the page that holds its fields.
    struct ActivePanel {
        Algorithm algorithm;
        QWidget* page;
    };
    using ActivePanelLookup = std::function<ActivePanel()>;

    SelectedFilesList(WorkbenchContext& context, ActivePanelLookup activePanel, QWidget* parent = nullptr);

    void AddItemtoListBox1(const QString& WrkPath);
    QStringList entries() const;
    // The local files and folders a drag carries, with native separators.
    static QStringList droppedPaths(const QMimeData* data);
    // Puts the file into the active panel's plain-file field (the file to
    // encrypt or hash) and moves the focus there; false when the panel has
    // no such field.
    bool putIntoPlainFileField(const QString& path);
    // The entries with the folder each one's layout is counted from.
    QList<BatchLayout::Entry> batchEntries() const;

    // Every way into the list (the selection, a drop, the command line, a
    // second start) comes through here. Files join at once; folders are
    // listed off the window's thread, with the progress strip's Cancel, and
    // their files join when the listing ends (after a question above
    // FolderCollector::QuestionAbove files). Paths already in the list are
    // not added twice.
    void addPaths(const QStringList& paths);
    // A folder listing is running.
    bool listingRunning() const { return m_listing != nullptr; }
    // "Include hidden files", in the Folder button's menu.
    QAction* includeHiddenAction() const { return m_includeHidden; }
    // The Folder button: the tab places it (the list's caption row has no
    // room for it in every language).
    QToolButton* folderButton() const { return m_folder; }

    // Places a toolbar of the tab at the start of the list's caption row.
    void setLeadingToolbar(QWidget* toolbar);

    void TEOpnBtnClick();
    // "Select": the button the window's shortcut for selecting files stands for.
    QPushButton* selectButton() const { return m_select; }
    // The file selection: the chosen files join the list and are returned.
    // The dialog opens in folder (empty: where it would open anyway).
    QStringList selectFiles(const QString& folder = QString());
    // The folder the dialog opens in, as its last use set it.
    QString dialogFolder() const { return m_dialogFolder; }
    // The folder selection: the chosen folder's files join the list.
    void selectFolder();
    void ListBox1ItemClick(QListWidgetItem* item);
    void ListBox1KeyDown(int key);
    void TEViewBtnClick();

signals:
    // The view action on a file: the built-in viewer or the desktop's program.
    void viewRequested(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list's height follows the page it sits on.
    void fitToPage();
    void showEntryMenu(const QPoint& at);
    void removeEntry(QListWidgetItem* item);
    bool removeRoutedEntry();
    void addEntry(const QString& path, const QString& root);
    void listFolders(const QStringList& folders);
    void addListings(const QList<FolderListing>& listings);

    WorkbenchContext& m_context;
    ActivePanelLookup m_activePanel;
    SelectedFilesView* m_list;
    QPushButton* m_select;
    QToolButton* m_folder;
    QPushButton* m_view;
    QAction* m_includeHidden;
    QPointer<QObject> m_listing; // the folder listing under way
    QHBoxLayout* m_header;
    QString m_dialogFolder;
    // The entry last clicked and the file field it was put into.
    int m_routedRow = -1;
    QString m_routedText;
    QPointer<QLineEdit> m_routedField;
};
