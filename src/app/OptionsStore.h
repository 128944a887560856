#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <stdexcept>

struct WorkingState;

// The user's options as one record in an SQLite file ("Options.cds") in the
// start folder. Start-up reads the record over the working state's defaults;
// "Save" writes every option, closing the window writes the geometry. Each
// write is one transaction, so a crash leaves the old or the new record.
//
// A file that cannot be read as the store (random bytes, another database,
// a table of another shape) is never written over: it is renamed aside with
// a ".damaged-<time>" suffix and the defaults stay in force; loadProblem()
// then says so for the status line.
class OptionsStore {
public:
    // A write that failed; the values stay in memory.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static QString fileName() { return QStringLiteral("Options.cds"); }

    explicit OptionsStore(const QString& folder);
    ~OptionsStore();
    OptionsStore(const OptionsStore&) = delete;
    OptionsStore& operator=(const OptionsStore&) = delete;

    QString filePath() const { return m_path; }

    // Opens the store (creating an empty one when the file is missing) and
    // copies every stored field that has a value into the state; a field
    // without a value leaves the state's value in force. A stored style index
    // of -1 becomes 1.
    void LoadOptions(WorkingState& state);

    // Empty when the last LoadOptions found the file sound (or missing);
    // otherwise one line for the status line.
    QString loadProblem() const { return m_problem; }

    // Fields 1 to 19 from the state and LastUpdated := now, into the first
    // record or a new one. Throws Error when the file cannot be written.
    void SaveOptions(const WorkingState& state);

    // The style index alone, at once when the user picks a look.
    void storeStyleIndex(const WorkingState& state);

    // The window geometry alone; a record created here holds nothing else.
    void storeGeometry(const WorkingState& state);

private:
    enum class OpenResult { Ready, Damaged, Locked, Failed };

    OpenResult open(QString& detail);
    void keepToOwner() const;
    OpenResult checkShape(QString& detail);
    bool createTable(QString& detail);
    bool keepAside(QString& keptAs);
    void closeConnection();
    void ensureWritable();
    // Runs one UPDATE of the first record, or the INSERT when there is none,
    // inside one transaction.
    void writeFirstRecord(const QStringList& fields, const QVariantList& values);

    QString m_path;
    QString m_connection;
    QString m_problem;
    bool m_ready = false;   // the connection is open on a store of the right shape
    bool m_blocked = false; // a damaged file that could not be moved aside
};
