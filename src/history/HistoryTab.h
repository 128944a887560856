#pragma once

#include "workbench/Algorithm.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class HistoryListModel;
class HistoryStore;
class QCheckBox;
class QListView;
class QPushButton;
struct WorkingState;

// What the History tab reaches outside itself: the Encrypt tab's panels it
// reopens entries into, the main tabs, the selected-files list and the status
// line.
struct HistoryTabContext {
    WorkingState& state;
    QWidget* panels;
    std::function<void(Algorithm)> showAlgorithm;
    std::function<Algorithm()> currentAlgorithm;
    std::function<void()> showEncryptTab;
    std::function<void(const QString&)> addSelectedFile;
    std::function<void(const QString&)> setStatus;
};

// The History tab: the list of past encryptions (ListBox2) and the toolbar
// that reopens, deletes and re-sorts them. Keys are masked in the list unless
// "Show keys" is ticked; reopening always fills the real key.
class HistoryTab : public QWidget {
    Q_OBJECT
public:
    HistoryTab(HistoryStore& store, HistoryTabContext context, QWidget* parent = nullptr);
    ~HistoryTab() override;

    // Opens the store, fills the list and tells the user what opening found.
    void OpenHistoryStore();
    void RefreshHistoryList();
    // Records a file encryption of `panel`, the active one when not given
    // (its encrypted text, tag file or RSA keys come from that panel);
    // callers refresh the list after. The record is written at once; a
    // picture or text source is read off the window's thread and kept in it
    // when that read ends.
    qint64 WriteHistoryRecord(const QString& sourcePath, const QString& destinationPath, const QString& mode,
                              const QString& format, const QString& keyLength, const QString& key,
                              std::optional<Algorithm> panel = std::nullopt);
    // Fills the record's panel and shows the Encrypt tab, as "Select" does
    // for the entry; false (and the status line says why) when the record is
    // gone or its secrets do not open under the history's key.
    bool reopenRecord(qint64 id);
    // The entry that made this encrypted file, if the history has one.
    std::optional<qint64> recordForEncryptedFile(const QString& path) const;

    // At least one entry stays in view however small the window gets; the
    // list otherwise takes the tab's height.
    void sizeHistoryList(int height);

    HistoryStore& store() const { return m_store; }
    // Sources still being read for their records.
    int sourcesBeingKept() const { return m_sourcesBeingKept; }
    HistoryListModel* model() const { return m_model; }
    // Which order "Sort" applies next; a deletion leaves it as it is.
    int sortStep() const { return m_sortStep; }

    static QString fileKeyNotice();
    static QString keysUnavailableNotice();
    static QString inUseNotice();
    static QString narrowedNotice(const QStringList& fileNames);

private:
    void TSelectBtnClick();
    void TDeleteBtnClick();
    void TSortBtnClick();
    void buildLayout();
    std::optional<int> selectedRow() const;
    bool askYes(const QString& text);
    void keepSourceLater(qint64 id, const QString& sourcePath);

    HistoryStore& m_store;
    HistoryTabContext m_context;
    HistoryListModel* m_model;
    QListView* m_list;
    QPushButton* m_select;
    QPushButton* m_delete;
    QPushButton* m_sort;
    QPushButton* m_help;
    QCheckBox* m_showKeys;
    int m_sourcesBeingKept = 0;
    int m_sortStep = 0;
    // The newest read asked for each record: a record written again while an
    // older read is still running keeps the newer content, whichever ends last.
    QHash<qint64, quint64> m_newestSourceRead;
    quint64 m_sourceReads = 0;
};
