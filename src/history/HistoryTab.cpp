/*
 * Builds the History tab: a toolbar with Select, Delete, Sort and Help, a "Show keys" check box,
 * and a list view over a HistoryListModel that reads the shared HistoryStore. OpenHistoryStore
 * opens the store and reports what opening found on the status line. WriteHistoryRecord writes a
 * record at once and hands the source file's content to a background action, which adds it to that
 * record later. Select reopens a record into the Encrypt tab's panels through HistoryReopen and
 * the context callbacks. Delete and Sort change the store's records or order and then refresh the
 * model.
 */
#include "HistoryTab.h"

#include "HistoryListModel.h"
#include "HistoryReopen.h"
#include "HistoryStore.h"

#include "core/ErrorReport.h"
#include "core/Action.h"
#include "core/DialogService.h"
#include "core/WorkingState.h"
#include "workbench/PanelControls.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace {

// The sort orders the Sort button steps through, in cycle order.
constexpr const char* SortOrders[] = {
    "OrgFileName;DstFileName", "Mode;OrgFileName",      "Format;OrgFileName",
    "EncrpType;OrgFileName",   "Yearmnday;OrgFileName",
};
// Derived from the array, so it is 5 here and the sort step runs from 0 to 4.
constexpr int SortOrderCount = static_cast<int>(std::size(SortOrders));

// Entries as wide as the list, one entry high, the caption wrapped beside the
// thumbnail.
class EntryDelegate : public QStyledItemDelegate {
public:
    explicit EntryDelegate(QListView* view)
        : QStyledItemDelegate(view),
          m_view(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const override
    {
        // The width never falls below ThumbnailSize, even when the viewport is narrower (for
        // example 0 before the first layout). The height is fixed, which keeps setUniformItemSizes
        // valid.
        return {std::max(HistoryListModel::ThumbnailSize, m_view->viewport()->width()), HistoryListModel::EntryHeight};
    }

private:
    QListView* m_view;
};

} // namespace

HistoryTab::HistoryTab(HistoryStore& store, HistoryTabContext context, QWidget* parent)
    : QWidget(parent),
      m_store(store),
      m_context(std::move(context))
{
    using namespace PanelControls;
    // The model reads the store the tab holds, with the root path from the working state, and is
    // owned by this widget.
    m_model = new HistoryListModel(m_store, m_context.state.ROOTPATH, this);

    // Created in reading order, which is the keyboard order.
    m_select = button(this, "TSelectBtn", tr("Select"), tr("Select"));
    m_delete = button(this, "TDeleteBtn", tr("Delete"), tr("Delete"));
    m_sort = button(this, "TSortBtn", tr("Sort"), tr("Sort"));
    m_help = button(this, "THelpBtn", tr("Help"), tr("Help"));
    // Help stays in the toolbar but is marked as not yet available.
    markNotYetAvailable(m_help);
    m_showKeys = new QCheckBox(tr("Show keys"), this);
    m_showKeys->setObjectName(QStringLiteral("CHKSHOWKEYS"));
    m_showKeys->setAccessibleName(tr("Show keys"));
    m_showKeys->setChecked(false);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("ListBox2"));
    m_list->setAccessibleName(tr("History"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new EntryDelegate(m_list));
    m_list->setIconSize({HistoryListModel::ThumbnailSize, HistoryListModel::ThumbnailSize});
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideNone);
    // This is only correct because EntryDelegate returns the same size for every index.
    m_list->setUniformItemSizes(true);
    // Adjust lays the items out again on resize, so sizeHint picks up the new viewport width and
    // entries stay as wide as the list.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    buildLayout();

    onClick(m_select, [this] { TSelectBtnClick(); });
    onClick(m_delete, [this] { TDeleteBtnClick(); });
    onClick(m_sort, [this] { TSortBtnClick(); });
    // A double-click does what Select does; an exception thrown there is reported through
    // ErrorReport::run.
    connect(m_list, &QListView::doubleClicked, this, [this] { ErrorReport::run([this] { TSelectBtnClick(); }); });
    // The check box drives the model directly; the tab keeps no copy of the show-keys state.
    connect(m_showKeys, &QCheckBox::toggled, m_model, &HistoryListModel::setShowKeys);
}

HistoryTab::~HistoryTab() = default;

void HistoryTab::buildLayout()
{
    auto* toolbar = new QHBoxLayout;
    // The buttons go into the toolbar in the same order they were created, so the layout order
    // matches the keyboard order.
    for (QPushButton* action : {m_select, m_delete, m_sort, m_help})
        toolbar->addWidget(action);
    toolbar->addStretch(1);

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(PanelControls::caption(this, tr("&History"), m_list));
    listRow->addStretch(1);
    listRow->addWidget(m_showKeys);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(toolbar);
    layout->addLayout(listRow);
    // Stretch factor 1 gives the list all the height the toolbar and caption row leave.
    layout->addWidget(m_list, 1);
}

QString HistoryTab::fileKeyNotice()
{
    return tr("History keys are protected by a key file (no desktop secret store).");
}

QString HistoryTab::keysUnavailableNotice()
{
    return tr("The history key is not available: entries cannot be reopened or recorded.");
}

QString HistoryTab::inUseNotice()
{
    return tr("History is in use by another program: it is shown read-only.");
}

QString HistoryTab::narrowedNotice(const QStringList& fileNames)
{
    return tr("%1 could be read by other users of this computer; it is now readable by you alone.")
        .arg(fileNames.join(QStringLiteral(", ")));
}

void HistoryTab::OpenHistoryStore()
{
    m_store.setPictureReader(&readPictureAsPng);
    m_store.OpenHistoryStore();
    const HistoryStore::OpenReport& report = m_store.openReport();
    // A non-empty path means the old file was unreadable and was moved aside before a new history
    // was started.
    if (!report.keptAsidePath.isEmpty())
        ErrorReport::show(tr("The history file could not be read. It was kept as %1 and a new, empty history "
                             "was started.")
                              .arg(report.keptAsidePath));
    // One line says all: what limits the history first, then what was done.
    QStringList notes;
    // "In use" outranks "keys unavailable", so at most one of the two is shown. The key-file
    // notice appears only when nothing else is said. Example: a store that is in use and had
    // history.db narrowed yields two notes joined by a space.
    if (report.inUse)
        notes << inUseNotice();
    else if (report.keysUnavailable)
        notes << keysUnavailableNotice();
    if (!report.narrowedFiles.isEmpty())
        notes << narrowedNotice(report.narrowedFiles);
    if (notes.isEmpty() && report.usesFileKey)
        notes << fileKeyNotice();
    if (!notes.isEmpty())
        m_context.setStatus(notes.join(u' '));
    // An empty store is left as it is and the list is not refreshed.
    if (m_store.count() > 0)
        RefreshHistoryList();
}

void HistoryTab::RefreshHistoryList()
{
    m_model->refresh();
}

qint64 HistoryTab::WriteHistoryRecord(const QString& sourcePath, const QString& destinationPath, const QString& mode,
                                      const QString& format, const QString& keyLength, const QString& key,
                                      std::optional<Algorithm> panel)
{
    // A read-only store throws rather than skipping quietly, so the caller learns that this
    // encryption was not recorded.
    if (m_store.isReadOnly())
        throw std::runtime_error(
            tr("History is in use by another program: this encryption was not recorded.").toStdString());
    // The four trailing members start empty; takePanelState fills them from the chosen panel.
    HistoryWrite write{sourcePath, destinationPath, mode, format, keyLength, key, {}, {}, {}, {}};
    HistoryReopen::takePanelState(panel.value_or(m_context.currentAlgorithm()), m_context.panels, write);
    // The record goes in without its source content. Only a source that keepsSourceContent accepts
    // is read afterwards and attached by id.
    const qint64 id = m_store.writeRecordWithoutSource(write);
    if (HistoryStore::keepsSourceContent(sourcePath))
        keepSourceLater(id, sourcePath);
    return id;
}

// Decoding a photograph and encoding it as PNG takes seconds, too long for
// the window's thread; the record is already written and gets the content
// when it is ready. Nothing is kept of a source that cannot be read.
void HistoryTab::keepSourceLater(qint64 id, const QString& sourcePath)
{
    // The shared pointer keeps the result alive between the worker lambda and the finished
    // handler, whichever of them runs last.
    auto content = std::make_shared<HistoryStore::SourceContent>();
    auto* action = new WorkAction(
        QFileInfo(sourcePath).fileName(),
        [content, sourcePath, reader = m_store.pictureReader()](TaskControl&) {
            *content = HistoryStore::readSourceContent(sourcePath, reader);
            return QVariant();
        },
        this);
    ++m_sourcesBeingKept;
    // Each read gets a new sequence number, and the map holds the newest one per record. Example:
    // record 7 starts read 3 and then read 4. When read 3 ends, value(7) is 4, so read 3's content
    // is dropped.
    const quint64 read = ++m_sourceReads;
    m_newestSourceRead.insert(id, read);
    // Decrements the counter on every ending. The map entry is removed only if it still names this
    // read, so a newer read's entry survives an older read's ending.
    const auto ended = [this, id, read] {
        --m_sourcesBeingKept;
        if (m_newestSourceRead.value(id) == read)
            m_newestSourceRead.remove(id);
    };
    connect(action, &Action::finished, this, [this, ended, content, id, sourcePath, read] {
        // Checked before ended() runs, because ended() may remove the entry this comparison needs.
        const bool newest = m_newestSourceRead.value(id) == read;
        ended();
        if (newest)
            ErrorReport::run([&] { m_store.keepSourceContent(id, sourcePath, *content); });
    });
    // A failed or cancelled read keeps nothing, but the counter still goes down.
    connect(action, &Action::failed, this, ended);
    connect(action, &Action::cancelled, this, ended);
    action->start();
}

void HistoryTab::sizeHistoryList(int height)
{
    // The minimum height never exceeds one entry: 5000 gives EntryHeight, and a negative height
    // gives 0.
    m_list->setMinimumHeight(std::clamp(height, 0, HistoryListModel::EntryHeight));
}

std::optional<int> HistoryTab::selectedRow() const
{
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    // The current index must also be selected. A current index left behind with no selection
    // counts as no selection.
    if (m_model->rowCount() == 0 || !current.isValid() || !m_list->selectionModel()->isSelected(current))
        return std::nullopt;
    return current.row();
}

bool HistoryTab::askYes(const QString& text)
{
    return Dialogs::service().askYesNo(this, tr("Cryvault"), text, ChoiceRequest::Kind::Warning,
                                       DialogService::YesNoDefault::Platform);
}

void HistoryTab::TSelectBtnClick()
{
    const std::optional<int> row = selectedRow();
    if (!row)
        return;
    const QModelIndex index = m_model->index(*row);
    const QString sourcePath = index.data(HistoryListModel::OrgFilePathRole).toString();
    const qint64 id = m_model->idAt(*row);
    // An entry whose key does not open adds nothing either.
    if (!reopenRecord(id) && m_store.record(id))
        return;
    // Reached when the reopen succeeded or when the record is no longer in the store. In both
    // cases the source path shown in the list is added.
    m_context.addSelectedFile(sourcePath);
}

bool HistoryTab::reopenRecord(qint64 id)
{
    const std::optional<HistoryRecord> record = m_store.record(id);
    if (!record)
        return false;
    // True when some secret column of the record did not open under the store key.
    if (record->anyUnavailable()) {
        // A key that does not open is never put into a panel in its place.
        m_context.setStatus(tr("This entry cannot be opened with the history's key; it was not reopened."));
        return false;
    }
    // showAlgorithm lets fillPanel bring the record's panel forward before showEncryptTab switches
    // tabs.
    HistoryReopen::fillPanel(*record, m_context.panels, m_context.showAlgorithm);
    m_context.showEncryptTab();
    return true;
}

std::optional<qint64> HistoryTab::recordForEncryptedFile(const QString& path) const
{
    // The path as given, then as the file system resolves it: the record
    // keeps the path the encryption was given.
    if (const std::optional<qint64> id = m_store.newestRecordWithDestination(path))
        return id;
    // canonicalFilePath is empty for a file that does not exist, so a missing file gets no second
    // lookup. Native separators match the form of path the encryption was given.
    const QString canonical = QDir::toNativeSeparators(QFileInfo(path).canonicalFilePath());
    if (!canonical.isEmpty() && canonical != path)
        return m_store.newestRecordWithDestination(canonical);
    return std::nullopt;
}

void HistoryTab::TDeleteBtnClick()
{
    const std::optional<int> row = selectedRow();
    if (!row)
        return;
    // Checked after the selection test, so pressing Delete with nothing selected sets no status.
    if (m_store.isReadOnly()) {
        m_context.setStatus(inUseNotice());
        return;
    }
    const QString destination = m_model->index(*row).data(HistoryListModel::DstFilePathRole).toString();
    const QString question =
        tr("Do You want to Delete this Entry from the History - ") + destination + QStringLiteral(" ? ");
    if (!askYes(question))
        return;
    // The row's id is read from the model before the record is deleted and the list refreshed.
    m_store.deleteRecord(m_model->idAt(*row));
    // After a deletion the store goes back to the default order, while m_sortStep keeps its value.
    m_store.setOrder(QString::fromLatin1(HistoryStore::DefaultOrder));
    RefreshHistoryList();
}

void HistoryTab::TSortBtnClick()
{
    int& step = m_sortStep;
    // The step is applied first and then advanced. At step 4 the Yearmnday order is applied and
    // the step wraps to 0. The clamp keeps any stored value inside the array.
    m_store.setOrder(QString::fromLatin1(SortOrders[std::clamp(step, 0, SortOrderCount - 1)]));
    step = step + 1 > SortOrderCount - 1 ? 0 : step + 1;
    RefreshHistoryList();
}
