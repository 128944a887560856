#pragma once

#include "Algorithm.h"
#include "WorkbenchContext.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QMimeData;
class QPushButton;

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
// "Select" and "View" buttons. A click on an entry puts the file into the file
// field the user last entered on the active panel.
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
    // Every way in (the file dialog, a drop, the command line, a second
    // start) adds through here: the files join the list in order.
    void addPaths(const QStringList& paths);
    QStringList entries() const;
    // The local files and folders a drag carries, with native separators.
    static QStringList droppedPaths(const QMimeData* data);
    // Puts the file into the active panel's plain-file field (the file to
    // encrypt or hash) and moves the focus there; false when the panel has
    // no such field.
    bool putIntoPlainFileField(const QString& path);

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

    WorkbenchContext& m_context;
    ActivePanelLookup m_activePanel;
    SelectedFilesView* m_list;
    QPushButton* m_select;
    QPushButton* m_view;
    QHBoxLayout* m_header;
    QString m_dialogFolder;
    // The entry last clicked and the file field it was put into.
    int m_routedRow = -1;
    QString m_routedText;
    QPointer<QLineEdit> m_routedField;
};
