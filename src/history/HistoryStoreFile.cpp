#include "HistoryStoreFile.h"

#include "HistoryTable.h"
#include "OwnerOnlyFile.h"
#include "SecretColumn.h"

#include "core/SqliteBusy.h"
#include "crypto/RandomSource.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

// Names of the StoreInfo rows, and the values they are checked against: FormatTag marks a file as
// a history store, and KeyCheckText, sealed under the key, shows whether a key read later is the
// store's own.
const QString FormatName = QStringLiteral("Format");
const QByteArray FormatTag = QByteArrayLiteral("Cryvault history 1");
const QString KeyCheckName = QStringLiteral("KeyCheck");
const QByteArray KeyCheckText = QByteArrayLiteral("Cryvault history key check");
const QString KeySourceName = QStringLiteral("KeySource");
const QString StoreIdName = QStringLiteral("StoreId");

// Shared by all instances so each instance gets its own connection name: Qt registers connections
// by name process-wide.
QAtomicInteger<quint64> connectionCounter;

// Sixteen random bytes as 32 hex characters; key sources look up the store's key by this ID.
QString randomStoreId()
{
    std::uint8_t bytes[16];
    if (cryvault::RandomBytes(bytes, sizeof bytes) != 0)
        throw std::runtime_error("The random source failed.");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}

} // namespace

HistoryStoreFile::HistoryStoreFile(QString folder, KeySources keySources)
    : m_folder(std::move(folder)),
      m_keySources(std::move(keySources)),
      m_connection(QStringLiteral("cryvault-history-%1").arg(++connectionCounter))
{
}

HistoryStoreFile::~HistoryStoreFile()
{
    closeConnection();
}

QString HistoryStoreFile::filePath() const
{
    return QDir(m_folder).filePath(QLatin1String(FileName));
}

QSqlDatabase HistoryStoreFile::database() const
{
    // false: only looks the connection up, without reopening it when it is closed.
    return QSqlDatabase::database(m_connection, false);
}

void HistoryStoreFile::openConnection(bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(filePath());
    // Read-only, the store is somebody else's for now: a read it cannot have
    // at once shows nothing rather than holding up the window once more.
    db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0")
                                  : SqliteBusy::connectOptions());
    if (!db.open())
        throw HistoryTable::sqlFailure("The history store cannot be opened", db.lastError());
}

void HistoryStoreFile::closeConnection()
{
    // Does nothing when no connection by this name exists, so the destructor and open() may call
    // it at any time.
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_open = false;
    m_readOnly = false;
}

void HistoryStoreFile::open()
{
    closeConnection();
    // Cleared so that a reopen never keeps the key or report of the store opened before.
    m_key.clear();
    m_report = {};
    const QString path = filePath();
    if (!QFile::exists(path) && !OwnerOnlyFile::createEmpty(path))
        throw std::runtime_error("The history store cannot be created: " + path.toStdString());
    // A store or key file made by an older build, or copied in, may be
    // readable by others; both open every key of the history.
    for (const char* name : {FileName, KeyFileName})
        if (OwnerOnlyFile::narrow(QDir(m_folder).filePath(QLatin1String(name))))
            m_report.narrowedFiles << QLatin1String(name);

    openConnection();
    switch (inspect()) {
    case Contents::Locked:
        // Somebody else's for now: setting it aside would lose what they
        // are writing and hide the user's history.
        openReadOnly();
        return;
    case Contents::Ours: break;
    // The file is renamed only after its connection is closed; a new empty file then takes its
    // name.
    case Contents::Foreign:
        closeConnection();
        keepAside();
        if (!OwnerOnlyFile::createEmpty(path))
            throw std::runtime_error("The history store cannot be created: " + path.toStdString());
        openConnection();
        createSchema();
        break;
    case Contents::Empty: createSchema(); break;
    }
    m_open = true;
    obtainKey();
}

HistoryStoreFile::Contents HistoryStoreFile::inspect() const
{
    QSqlQuery query(database());
    // A read that fails because another program holds the file locked says
    // nothing about what the file is.
    const auto failed = [&query] {
        return SqliteBusy::isBusy(query.lastError()) ? Contents::Locked : Contents::Foreign;
    };
    // Not an SQLite file at all: the first read fails.
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return failed();
    QStringList tables;
    while (query.next())
        tables << query.value(0).toString();
    if (tables.isEmpty())
        return Contents::Empty;
    // A database with tables but without both of these is another program's file and is never
    // changed in place.
    if (!tables.contains(QStringLiteral("History")) || !tables.contains(QStringLiteral("StoreInfo")))
        return Contents::Foreign;
    query.prepare(QStringLiteral("SELECT Value FROM StoreInfo WHERE Name = ?"));
    query.addBindValue(FormatName);
    if (!query.exec())
        return failed();
    if (!query.next() || query.value(0).toByteArray() != FormatTag)
        return Contents::Foreign;
    if (!query.exec(QStringLiteral("PRAGMA table_info(History)")))
        return failed();
    // Columns must match HistoryTable::Columns by name, in order and in number: a History table
    // one column short ends the loop with position below the count, and one column too many trips
    // the bound check; both give Foreign.
    int position = 0;
    while (query.next()) {
        if (position >= static_cast<int>(std::size(HistoryTable::Columns))
            || query.value(1).toString() != QLatin1String(HistoryTable::Columns[position].name))
            return Contents::Foreign;
        ++position;
    }
    return position == static_cast<int>(std::size(HistoryTable::Columns)) ? Contents::Ours : Contents::Foreign;
}

void HistoryStoreFile::keepAside()
{
    const QString path = filePath();
    // The set-aside name is the store's name, ".unreadable-" and the current time to the second;
    // when that name is taken, "-2", "-3" and so on are tried until a free one is found.
    const QString base =
        path + QStringLiteral(".unreadable-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString aside = base;
    for (int n = 2; QFile::exists(aside); ++n)
        aside = base + u'-' + QString::number(n);
    // Never overwrite what may be the user's only copy: without the rename
    // there is no new store either.
    if (!QFile::rename(path, aside))
        throw std::runtime_error("The history store is unreadable and cannot be kept aside: " + path.toStdString());
    // The journal files go with it; a rename failing here is ignored, since the store itself is
    // already aside.
    for (const char* companion : {"-journal", "-wal", "-shm"})
        if (QFile::exists(path + QLatin1String(companion)))
            QFile::rename(path + QLatin1String(companion), aside + QLatin1String(companion));
    m_report.keptAsidePath = aside;
}

void HistoryStoreFile::createSchema()
{
    QSqlDatabase db = database();
    QSqlQuery query(db);
    // Tables, index and the two StoreInfo rows are one transaction: any failure rolls all of it
    // back, so no half-made schema is left.
    db.transaction();
    QStringList columns;
    for (const HistoryTable::Column& column : HistoryTable::Columns)
        columns << QStringLiteral("%1 %2").arg(QLatin1String(column.name), QLatin1String(column.type));
    if (!query.exec(QStringLiteral("CREATE TABLE History (%1)").arg(columns.join(QStringLiteral(", "))))
        || !query.exec(QStringLiteral("CREATE TABLE StoreInfo (Name TEXT PRIMARY KEY, Value BLOB)"))
        || !query.exec(QStringLiteral("CREATE INDEX HistoryPaths ON History (OrgFilePath, DstFilePath)"))) {
        // Taken before the rollback, so the error thrown is the statement's own.
        const QSqlError error = query.lastError();
        db.rollback();
        throw HistoryTable::sqlFailure("The history store cannot be created", error);
    }
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO StoreInfo (Name, Value) VALUES (?, ?)"));
    // A new store holds only its format tag and a fresh random ID; the key source and key check
    // are added by obtainKey.
    for (const auto& [name, value] :
         {std::pair{FormatName, FormatTag}, std::pair{StoreIdName, randomStoreId().toLatin1()}}) {
        insert.addBindValue(name);
        insert.addBindValue(value);
        if (!insert.exec()) {
            const QSqlError error = insert.lastError();
            db.rollback();
            throw HistoryTable::sqlFailure("The history store cannot be created", error);
        }
    }
    if (!db.commit())
        throw HistoryTable::sqlFailure("The history store cannot be created", db.lastError());
}

QByteArray HistoryStoreFile::info(const QString& name) const
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT Value FROM StoreInfo WHERE Name = ?"));
    query.addBindValue(name);
    // A missing row and a failed read both give an empty value; obtainKey takes an empty key
    // source to mean that no key was ever recorded.
    if (!query.exec() || !query.next())
        return {};
    const QByteArray value = query.value(0).toByteArray();
    query.finish();
    return value;
}

void HistoryStoreFile::setInfo(const QString& name, const QByteArray& value)
{
    QSqlQuery query(database());
    // Name is the primary key, so writing a name again replaces its row rather than adding a
    // second one.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO StoreInfo (Name, Value) VALUES (?, ?)"));
    query.addBindValue(name);
    query.addBindValue(value);
    HistoryTable::exec(query, "The history store cannot be written");
}

void HistoryStoreFile::openReadOnly()
{
    closeConnection();
    // Reconnected with the read-only options, which also fail a busy read at once instead of
    // waiting.
    openConnection(true);
    m_open = true;
    m_readOnly = true;
    m_report.inUse = true;
    // The key is only read: a store that cannot be written never gets one.
    if (!readRecordedKey(QString::fromLatin1(info(StoreIdName)), QString::fromLatin1(info(KeySourceName)),
                         info(KeyCheckName))) {
        m_key.clear();
        m_report.keysUnavailable = true;
    }
}

void HistoryStoreFile::refuseWhenReadOnly(const char* what) const
{
    if (m_readOnly)
        throw std::runtime_error(std::string("The history is in use by another program: ") + what);
}

// The key of an existing store comes from where it was put; a source that
// cannot be reached now never leads to a second key.
bool HistoryStoreFile::readRecordedKey(const QString& storeId, const QString& recordedSource,
                                       const QByteArray& keyCheck)
{
    // An empty recorded source means no key was ever recorded; with nothing to find, none is read
    // from any source.
    if (recordedSource.isEmpty())
        return false;
    for (const auto& source : m_keySources) {
        if (source->name() != recordedSource)
            continue;
        // Only the source recorded for this store is asked; a key it returns that cannot open the
        // sealed check text counts as not found, and the key stays unavailable.
        if (source->read(storeId, m_key) == HistoryKeySource::Result::Found
            && SecretColumn::open(m_key, 0, KeyCheckName, keyCheck) == KeyCheckText) {
            m_report.usesFileKey = recordedSource == QLatin1String("file");
            return true;
        }
    }
    return false;
}

void HistoryStoreFile::obtainKey()
{
    bool locked = false;
    {
        QSqlQuery pragmas(database());
        // Deleted records are overwritten in the file, not merely unlinked,
        // and a commit reaches the disk before the call returns.
        for (const char* pragma :
             {"PRAGMA secure_delete = ON", "PRAGMA synchronous = FULL", "PRAGMA journal_mode = DELETE"}) {
            if (pragmas.exec(QLatin1String(pragma)))
                continue;
            // Locked by another program since the store was looked at.
            locked = SqliteBusy::isBusy(pragmas.lastError());
            if (!locked)
                throw HistoryTable::sqlFailure("The history store cannot be set up", pragmas.lastError());
            break;
        }
        // A statement still open would keep every later commit from completing.
        pragmas.finish();
    }
    if (locked) {
        openReadOnly();
        return;
    }

    const QString storeId = QString::fromLatin1(info(StoreIdName));
    const QString recordedSource = QString::fromLatin1(info(KeySourceName));
    const QByteArray keyCheck = info(KeyCheckName);

    // An existing store's key is read, never replaced: when its source is out of reach the secrets
    // show as unavailable rather than being sealed under a second key.
    if (!recordedSource.isEmpty()) {
        if (!readRecordedKey(storeId, recordedSource, keyCheck)) {
            m_key.clear();
            m_report.keysUnavailable = true;
        }
        return;
    }

    // A new store takes the first source that answers: a key found there is used as it is; when
    // none is found, a new key is generated and written there, and a source that cannot take it is
    // passed over.
    for (const auto& source : m_keySources) {
        const HistoryKeySource::Result found = source->read(storeId, m_key);
        if (found == HistoryKeySource::Result::Unavailable)
            continue;
        if (found == HistoryKeySource::Result::NotFound && !(m_key.generate() && source->write(storeId, m_key)))
            continue;
        QSqlDatabase db = database();
        // The key check and the source name are written together, so a store never names a source
        // without a check to test its key against.
        db.transaction();
        try {
            setInfo(KeyCheckName, SecretColumn::seal(m_key, 0, KeyCheckName, KeyCheckText));
            setInfo(KeySourceName, source->name().toLatin1());
        } catch (...) {
            db.rollback();
            m_key.clear();
            throw;
        }
        if (!db.commit()) {
            m_key.clear();
            throw HistoryTable::sqlFailure("The history store cannot be written", db.lastError());
        }
        m_report.usesFileKey = source->name() == QLatin1String("file");
        return;
    }
    // No source could supply or keep a key: the store stays open, but nothing secret can be read
    // or recorded.
    m_key.clear();
    m_report.keysUnavailable = true;
}
