/*
 * Keeps the list of files picked for work and routes them into the active panel's file fields.
 * Paths arrive from the file dialog, a drop, the folder chooser or addPaths. Files join at once
 * and duplicates are skipped. Folders are listed by a background action, and addListings merges
 * its result, with each entry keeping its root folder under RootRole for batchEntries. A click
 * puts the entry's path into the field that fileFieldFor picks and records the row, the text and
 * the field, so Delete in that field can remove the entry. An event filter on the parent page
 * recomputes the list's maximum height on every resize.
 */
#include "SelectedFilesList.h"

#include "FolderCollector.h"
#include "SelectedFilesRules.h"
#include "SymmetricPanel.h"
#include "TaskStrip.h"

#include "core/Action.h"
#include "core/DialogService.h"
#include "core/ErrorReport.h"
#include "core/Shortcuts.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The folder an entry's layout is counted from (empty: a file added alone).
constexpr int RootRole = Qt::UserRole + 1;

// Opens the dialog service's multi-file picker in folder and returns the paths it chose.
QStringList chooseFiles(QWidget* parent, const QString& folder)
{
    FileDialogRequest request;
    request.caption = SelectedFilesList::tr("Select");
    request.folder = folder;
    // "*" rather than "*.*": on this platform many files have no extension.
    request.filter = SelectedFilesList::tr("All Files (*)");
    return Dialogs::service().openFiles(parent, request);
}

// The caption also serves as the accessible name, and the object name lets the button be found by
// name.
QPushButton* listButton(QWidget* parent, const char* objectName, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(caption);
    return button;
}

} // namespace

SelectedFilesView::SelectedFilesView(QWidget* parent)
    : QListWidget(parent)
{
    setAcceptDrops(true);
    // The view accepts drops but never starts a drag. With single selection, selectedItems() holds
    // at most one entry.
    setDragDropMode(QAbstractItemView::DropOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void SelectedFilesView::dragEnterEvent(QDragEnterEvent* event)
{
    // The drag is accepted only when it carries at least one local path, so a drag of anything
    // else is refused.
    if (SelectedFilesList::droppedPaths(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void SelectedFilesView::dragMoveEvent(QDragMoveEvent* event)
{
    if (SelectedFilesList::droppedPaths(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void SelectedFilesView::dropEvent(QDropEvent* event)
{
    // The paths are checked again at the drop itself, because the drop carries its own data.
    const QStringList paths = SelectedFilesList::droppedPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(paths);
}

void SelectedFilesView::keyPressEvent(QKeyEvent* event)
{
    // Delete is consumed and reported by a signal; every other key reaches QListWidget for
    // navigation.
    if (event->key() == Qt::Key_Delete) {
        emit deleteRequested();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

SelectedFilesList::SelectedFilesList(WorkbenchContext& context, ActivePanelLookup activePanel, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_activePanel(std::move(activePanel)),
      m_list(new SelectedFilesView(this)),
      m_select(listButton(this, "TEOpnBtn", tr("Select"))),
      m_folder(new QToolButton(this)),
      m_view(listButton(this, "TEViewBtn", tr("View"))),
      m_includeHidden(new QAction(tr("Include hidden files"), this))
{
    m_list->setObjectName(QStringLiteral("ListBox1"));
    m_list->setAccessibleName(tr("Selected files"));
    m_list->setToolTip(tr("Files to work on: click one to put it into the panel's file field"));
    // Three entries in view at the default size, more as the page grows;
    // when the window is short the list gives way to the panels below it
    // and scrolls.
    const int frame = 2 * m_list->frameWidth() + 4;
    // The minimum is one row plus the frame. For example, with a frame width of 1 the frame adds 2
    // + 4 = 6 pixels.
    m_list->setMinimumHeight(m_list->fontMetrics().lineSpacing() + frame);
    fitToPage();
    // Watching the parent lets eventFilter refit the list each time the page is resized.
    if (parent)
        parent->installEventFilter(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ErrorReport::run([&] { showEntryMenu(at); }); });
    Shortcuts::showOn(m_select, tr("Choose files and add them to the list"), Shortcut::SelectFiles);
    m_view->setToolTip(tr("View the selected file"));
    // A click chooses a folder; the arrow beside it holds the option of
    // the choice, which the narrow window has no room to show beside it.
    m_folder->setObjectName(QStringLiteral("TEFolderBtn"));
    // A folder's picture rather than its word: the row beside the batch box
    // has no room for the word in every language. Its name is told to
    // screen readers and in the tool tip.
    m_folder->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    m_folder->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_folder->setAccessibleName(tr("Folder"));
    m_folder->setToolTip(tr("Folder: choose a folder; its files and those of its subfolders join the list"));
    // A click on the button's body chooses a folder, and its arrow opens the menu with the
    // hidden-files option.
    m_folder->setPopupMode(QToolButton::MenuButtonPopup);
    m_folder->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_includeHidden->setObjectName(QStringLiteral("IncludeHiddenFiles"));
    m_includeHidden->setCheckable(true);
    m_includeHidden->setToolTip(tr("A folder added to the list adds its hidden files and folders too"));
    auto* folderMenu = new QMenu(m_folder);
    folderMenu->setObjectName(QStringLiteral("FolderMenu"));
    folderMenu->addAction(m_includeHidden);
    m_folder->setMenu(folderMenu);

    auto* caption = new QLabel(tr("Selected &files"), this);
    caption->setBuddy(m_list);

    // The caption and the buttons share one row, so the list has the full
    // width for long paths. Reading order is the keyboard order.
    m_header = new QHBoxLayout;
    // The row is kept in m_header so that setLeadingToolbar can insert into it later.
    QHBoxLayout* header = m_header;
    header->addWidget(caption);
    header->addStretch(1);
    header->addWidget(m_select);
    header->addWidget(m_view);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addLayout(header);
    layout->addWidget(m_list);
    setTabOrder(m_select, m_view);
    setTabOrder(m_view, m_list);

    connect(m_select, &QPushButton::clicked, this, [this] { ErrorReport::run([&] { TEOpnBtnClick(); }); });
    connect(m_folder, &QToolButton::clicked, this, [this] { ErrorReport::run([&] { selectFolder(); }); });
    connect(m_view, &QPushButton::clicked, this, [this] { ErrorReport::run([&] { TEViewBtnClick(); }); });
    // Enter on an entry routes it as a click does, for keyboard users.
    for (auto signal : {&QListWidget::itemClicked, &QListWidget::itemActivated}) {
        connect(m_list, signal, this,
                [this](QListWidgetItem* item) { ErrorReport::run([&] { ListBox1ItemClick(item); }); });
    }
    // Delete in the view reaches the same handler as a key-down of Key_Delete.
    connect(m_list, &SelectedFilesView::deleteRequested, this,
            [this] { ErrorReport::run([&] { ListBox1KeyDown(Qt::Key_Delete); }); });
    connect(m_list, &SelectedFilesView::filesDropped, this,
            [this](const QStringList& paths) { ErrorReport::run([&] { addPaths(paths); }); });
}

void SelectedFilesList::fitToPage()
{
    // The row height is at least the line spacing, even when the first row's hint is smaller or
    // there is no row.
    const int rowHeight = std::max(m_list->sizeHintForRow(0), m_list->fontMetrics().lineSpacing());
    const int frame = 2 * m_list->frameWidth() + 4;
    const int pageHeight = parentWidget() ? parentWidget()->height() : 0;
    // With the frame at 6 pixels and 20-pixel rows: a 470-pixel page gives 3 rows and a 60-pixel
    // maximum height, and a 530-pixel page gives 3 + 60/40 = 4 rows and 86 pixels. With no parent,
    // the page height is 0, which gives 3 rows.
    m_list->setMaximumHeight(rowHeight * selectedFilesRows(pageHeight, rowHeight) + frame);
}

bool SelectedFilesList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitToPage();
    // Delete in the file field a click just filled, where it would change
    // nothing (the cursor after the whole path), removes the clicked entry:
    // the click moved the focus there, not the user.
    if (event->type() == QEvent::KeyPress && watched == m_routedField
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && removeRoutedEntry())
        return true;
    // Every event still goes on to the base class, so the watched widgets keep their normal
    // behaviour.
    return QWidget::eventFilter(watched, event);
}

bool SelectedFilesList::removeRoutedEntry()
{
    // The removal happens only while the list row and the field both still hold the routed text,
    // nothing is selected and the cursor sits at the end. Any edit, selection, cursor move or
    // change to the list since the click lets Delete act normally in the field.
    QLineEdit* field = m_routedField;
    QListWidgetItem* item = m_list->item(m_routedRow);
    if (!field || !item || item->text() != m_routedText || field->text() != m_routedText || field->hasSelectedText()
        || field->cursorPosition() != field->text().size())
        return false;
    removeEntry(item);
    return true;
}

void SelectedFilesList::removeEntry(QListWidgetItem* item)
{
    // Resetting the routed row stops a later Delete in the field from removing whichever entry
    // moves up into that row.
    m_routedRow = -1;
    delete m_list->takeItem(m_list->row(item));
}

void SelectedFilesList::showEntryMenu(const QPoint& at)
{
    QListWidgetItem* item = m_list->itemAt(at);
    // A right click outside every entry opens no menu.
    if (!item)
        return;
    m_list->setCurrentItem(item);
    auto* menu = new QMenu(m_list);
    menu->setObjectName(QStringLiteral("SelectedFilesMenu"));
    // The menu deletes itself when it closes, because popup does not wait for it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(tr("Remove"));
    remove->setObjectName(QStringLiteral("RemoveEntry"));
    const QPointer<QListWidget> list(m_list);
    // The lambda captures the entry's text and row rather than the item pointer, because the item
    // may be removed while the menu is open. Removal needs both of them to still match.
    connect(remove, &QAction::triggered, this, [this, list, text = item->text(), row = m_list->row(item)] {
        // The entry the menu was opened on, if it is still where it was.
        if (list && list->item(row) && list->item(row)->text() == text)
            removeEntry(list->item(row));
    });
    menu->popup(m_list->viewport()->mapToGlobal(at));
}

void SelectedFilesList::AddItemtoListBox1(const QString& WrkPath)
{
    // A blank entry names no file; it would only route an empty path.
    if (WrkPath.trimmed().isEmpty())
        return;
    // Entries added here carry no root, so batchEntries reports an empty root for them, and no
    // duplicate check is made.
    m_list->addItem(WrkPath);
}

void SelectedFilesList::addEntry(const QString& path, const QString& root)
{
    if (path.trimmed().isEmpty())
        return;
    auto* item = new QListWidgetItem(path);
    // The root is empty for a file added on its own.
    item->setData(RootRole, root);
    m_list->addItem(item);
}

QList<BatchLayout::Entry> SelectedFilesList::batchEntries() const
{
    QList<BatchLayout::Entry> result;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        result.append({item->text(), item->data(RootRole).toString()});
    }
    return result;
}

void SelectedFilesList::addPaths(const QStringList& paths)
{
    const QStringList listed = entries();
    // Seeding the set with the current entries also catches a path repeated within paths itself.
    QSet<QString> present(listed.begin(), listed.end());
    QStringList folders;
    for (const QString& path : paths) {
        if (path.trimmed().isEmpty())
            continue;
        const QFileInfo info(path);
        if (info.isDir()) {
            // The folders are gathered and then listed together by one action after the loop.
            folders << info.absoluteFilePath();
            continue;
        }
        // A file that exists is stored by its absolute path; otherwise the path is kept as given.
        // Native separators make the comparison with existing entries match.
        const QString file = QDir::toNativeSeparators(info.exists() ? info.absoluteFilePath() : path);
        if (!present.contains(file)) {
            present.insert(file);
            addEntry(file, QString());
        }
    }
    if (!folders.isEmpty())
        listFolders(folders);
}

void SelectedFilesList::selectFolder()
{
    FileDialogRequest request;
    request.caption = tr("Select a folder");
    const QString folder = Dialogs::service().folder(this, request);
    // If the chooser returns no folder, nothing is added.
    if (!folder.isEmpty())
        addPaths({folder});
}

void SelectedFilesList::listFolders(const QStringList& folders)
{
    TaskStrip* strip = m_context.files ? m_context.files->strip : nullptr;
    // One strip, one Cancel: a second operation would take it from the first.
    if (m_listing || (strip && strip->busy())) {
        m_context.setStatus(tr("Another operation is running: add the folder once it has ended."));
        return;
    }
    QStringList names;
    for (const QString& folder : folders)
        names << QDir::toNativeSeparators(QFileInfo(folder).fileName().isEmpty() ? folder
                                                                                 : QFileInfo(folder).fileName());
    // The hidden-files option is read once here, so toggling it afterwards does not change a
    // listing that is already running.
    const FolderCollector::Options options{m_includeHidden->isChecked()};
    Action* action = Actions::run<QList<FolderListing>>(
        this, tr("Listing %1").arg(names.join(QStringLiteral(", "))),
        [folders, options](TaskControl& control) {
            QList<FolderListing> listings;
            for (const QString& folder : folders)
                listings << FolderCollector::collect(folder, options, [&control] { control.throwIfCancelled(); });
            return listings;
        },
        [this](const QList<FolderListing>& listings) { ErrorReport::run([&] { addListings(listings); }); });
    // m_listing is a QPointer, so it also turns null if the action is destroyed.
    m_listing = action;
    if (strip)
        strip->follow(action, 1, 1);
    connect(action, &Action::cancelled, this,
            [this] { m_context.setStatus(tr("Listing cancelled: no file of the folder was added.")); });
    connect(action, &Action::failed, this, [this](const QString& message) { m_context.setStatus(message); });
    // The strip is finished only if it still follows this action, so another operation that has
    // taken it over is left alone.
    connect(action, &Action::ended, this, [this, strip, action] {
        if (strip && strip->follows(action))
            strip->finish();
        m_listing = nullptr;
    });
}

void SelectedFilesList::addListings(const QList<FolderListing>& listings)
{
    const QStringList listed = entries();
    QSet<QString> present(listed.begin(), listed.end());
    QList<BatchLayout::Entry> fresh;
    QStringList names;
    int hidden = 0;
    int links = 0;
    int unreadable = 0;
    for (const FolderListing& listing : listings) {
        // The layout starts above the folder, so its name heads the layout.
        const QString root = QDir::toNativeSeparators(QFileInfo(listing.folder).path());
        names << QDir::toNativeSeparators(listing.folder);
        for (const QString& file : listing.files) {
            const QString path = QDir::toNativeSeparators(file);
            // Duplicates are skipped against the list and across all the listings.
            if (!present.contains(path)) {
                present.insert(path);
                fresh.append({path, root});
            }
        }
        hidden += listing.hiddenLeftOut;
        links += listing.linksLeftOut;
        unreadable += listing.unreadable;
    }
    const QString from = names.join(QStringLiteral(", "));
    QString leftOut;
    // The counts are summed over every listing, and %n picks the plural form.
    if (hidden > 0)
        leftOut += tr(" Left out: %n hidden file(s) or folder(s).", nullptr, hidden);
    if (links > 0)
        leftOut += tr(" Left out: %n link(s) leading out of the folder.", nullptr, links);
    if (unreadable > 0)
        leftOut += tr(" %n folder(s) could not be read.", nullptr, unreadable);
    // When nothing is new, only the status changes, reporting whatever was left out.
    if (fresh.isEmpty()) {
        m_context.setStatus(tr("No new file was found in %1.").arg(from) + leftOut);
        return;
    }
    if (FolderCollector::asksBeforeAdding(fresh.size())) {
        ChoiceRequest request;
        request.objectName = QStringLiteral("ManyFilesQuestion");
        request.title = tr("Add folder");
        request.text = tr("%1 holds %n file(s), those of its subfolders included. Add them all to the list?", nullptr,
                          static_cast<int>(fresh.size()))
                           .arg(from);
        request.buttons = {{QStringLiteral("AddAllBtn"), tr("Add all"), ChoiceRequest::Role::Accept},
                           {QStringLiteral("CancelBtn"), QString(), ChoiceRequest::Role::Reject, true}};
        request.defaultButton = 0;
        request.escapeButton = 1;
        // Any answer other than button 0, Escape included, leaves the list unchanged.
        if (Dialogs::service().choose(this, request) != 0) {
            m_context.setStatus(tr("No file of %1 was added.").arg(from));
            return;
        }
    }
    // Updates are turned off during the bulk add, so the list repaints once and not once per
    // entry.
    m_list->setUpdatesEnabled(false);
    for (const BatchLayout::Entry& entry : fresh)
        addEntry(entry.path, entry.root);
    m_list->setUpdatesEnabled(true);
    m_context.setStatus(tr("Added %n file(s) from %1.", nullptr, static_cast<int>(fresh.size())).arg(from) + leftOut);
}

QStringList SelectedFilesList::droppedPaths(const QMimeData* data)
{
    QStringList paths;
    // Null data or data without URLs gives an empty list, and URLs that are not local files are
    // skipped.
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths << QDir::toNativeSeparators(url.toLocalFile());
    }
    return paths;
}

bool SelectedFilesList::putIntoPlainFileField(const QString& path)
{
    const ActivePanel panel = m_activePanel();
    const char* fieldName = plainFileFieldFor(panel.algorithm);
    // RSA has no plain-file field, so it returns false here.
    if (!fieldName || !panel.page)
        return false;
    auto* field = panel.page->findChild<QLineEdit*>(QLatin1String(fieldName));
    if (!field)
        return false;
    field->setText(path);
    // Entering the field makes it the one later list clicks fill.
    field->setFocus();
    return true;
}

void SelectedFilesList::setLeadingToolbar(QWidget* toolbar)
{
    // The toolbar goes first, and a gap two average characters wide separates it from the caption.
    m_header->insertWidget(0, toolbar);
    m_header->insertSpacing(1, fontMetrics().averageCharWidth() * 2);
}

QStringList SelectedFilesList::entries() const
{
    QStringList paths;
    for (int row = 0; row < m_list->count(); ++row)
        paths << m_list->item(row)->text();
    return paths;
}

void SelectedFilesList::TEOpnBtnClick()
{
    selectFiles();
}

QStringList SelectedFilesList::selectFiles(const QString& folder)
{
    // The folder is stored before the dialog opens, so dialogFolder reports it even when nothing
    // is chosen.
    m_dialogFolder = folder;
    QStringList chosen;
    for (const QString& path : chooseFiles(this, m_dialogFolder)) {
        chosen << QDir::toNativeSeparators(path);
        // There is no duplicate check here. A blank path is still returned, but AddItemtoListBox1
        // does not list it.
        AddItemtoListBox1(chosen.back());
    }
    return chosen;
}

void SelectedFilesList::ListBox1ItemClick(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString path = item->text();
    // The path is stored and shown in the status even when no field receives it.
    m_context.state.PHOTO_PATH = path;
    m_context.setStatus(path);

    const ActivePanel panel = m_activePanel();
    // Only the symmetric panels have a pair of file fields.
    const auto* symmetric = qobject_cast<const SymmetricPanel*>(panel.page);
    // Only a symmetric panel supplies the flags; for any other page no field is chosen.
    const char* fieldName = symmetric
        ? fileFieldFor(panel.algorithm, symmetric->fileFieldFlags().plain, symmetric->fileFieldFlags().encrypted)
        : nullptr;
    if (!fieldName || !panel.page)
        return;
    auto* field = panel.page->findChild<QLineEdit*>(QLatin1String(fieldName));
    if (!field)
        return;
    field->setText(path);
    field->setFocus();
    // The row and text recorded here are what removeRoutedEntry later compares against.
    m_routedRow = m_list->row(item);
    m_routedText = path;
    // The filter moves from the old field to the new one, so only one field is watched. If that
    // field is destroyed, the QPointer turns null.
    if (m_routedField != field) {
        if (m_routedField)
            m_routedField->removeEventFilter(this);
        m_routedField = field;
        field->installEventFilter(this);
    }
}

void SelectedFilesList::ListBox1KeyDown(int key)
{
    if (key != Qt::Key_Delete)
        return;
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // Single selection makes the first selected item the only one.
    removeEntry(selected.first());
}

void SelectedFilesList::TEViewBtnClick()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // With nothing selected, the path last stored in CURRFILE_PATH is used again.
    if (!selected.isEmpty())
        m_context.state.CURRFILE_PATH = selected.first()->text();
    emit viewRequested(m_context.state.CURRFILE_PATH);
}
