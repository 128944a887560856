#include "HistoryStore.h"

#include "HistorySourceKind.h"
#include "HistoryStamp.h"
#include "OwnerOnlyFile.h"
#include "SecretColumn.h"

#include "core/SqliteBusy.h"
#include "crypto/RandomSource.h"
#include "viewers/TextFileContent.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <stdexcept>

namespace {

// The table's columns in the record's order, with their SQL types.
struct Column {
    const char* name;
    const char* type;
    bool secret;
};
constexpr Column Columns[] = {
    {"ID", "INTEGER PRIMARY KEY AUTOINCREMENT", false},
    {"OrgFileName", "TEXT", false},
    {"OrgFilePath", "TEXT", false},
    {"DstFileName", "TEXT", false},
    {"DstFilePath", "TEXT", false},
    {"Mode", "TEXT", false},
    {"Format", "TEXT", false},
    {"KeyLength", "INTEGER", false},
    {"Key", "BLOB", true},
    {"EncrpType", "TEXT", false},
    {"OrgPhoto", "BLOB", true},
    {"OrgMemo", "BLOB", true},
    {"EncMemo", "BLOB", true},
    {"ExtraField", "BLOB", true},
    {"XtraKey", "BLOB", true},
    {"Yearmnday", "TEXT", false},
    {"LastUpdate", "TEXT", false},
};

const QString FormatName = QStringLiteral("Format");
const QByteArray FormatTag = QByteArrayLiteral("Cryvault history 1");
const QString KeyCheckName = QStringLiteral("KeyCheck");
const QByteArray KeyCheckText = QByteArrayLiteral("Cryvault history key check");
const QString KeySourceName = QStringLiteral("KeySource");
const QString StoreIdName = QStringLiteral("StoreId");

QAtomicInteger<quint64> connectionCounter;

std::runtime_error sqlFailure(const char* what, const QSqlError& error)
{
    return std::runtime_error(std::string(what) + ": " + error.text().toStdString());
}

void exec(QSqlQuery& query, const char* what)
{
    if (!query.exec())
        throw sqlFailure(what, query.lastError());
}

bool isSortable(const QString& field)
{
    for (const Column& column : Columns)
        if (field == QLatin1String(column.name))
            return !column.secret;
    return false;
}

std::optional<QString> textOf(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

// A text source's lines, read as the View Files window reads them: a
// byte-order mark selects the encoding; without one, UTF-8 when the bytes
// are valid UTF-8, else the 8-bit code page. Lines are joined by CR LF. A
// file that has grown beyond limit since its size was looked at is not read
// whole.
std::optional<QString> readTextLines(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > limit)
        return std::nullopt;
    QString text = TextFileContent::decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

QString fileNamePart(const QString& path)
{
    // Paths come from this system or from peers: any of the separators ends a folder.
    const qsizetype separator =
        std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
    return separator < 0 ? path : path.mid(separator + 1).trimmed();
}

QString randomStoreId()
{
    std::uint8_t bytes[16];
    if (cryvault::RandomBytes(bytes, sizeof bytes) != 0)
        throw std::runtime_error("The random source failed.");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}

} // namespace

HistoryStore::KeySources HistoryStore::desktopKeySources(const QString& folder)
{
    KeySources sources;
    sources.push_back(std::make_unique<KeychainKeySource>());
    sources.push_back(std::make_unique<FileKeySource>(QDir(folder).filePath(QLatin1String(KeyFileName))));
    return sources;
}

HistoryStore::KeySources HistoryStore::fileKeySources(const QString& folder)
{
    KeySources sources;
    sources.push_back(std::make_unique<FileKeySource>(QDir(folder).filePath(QLatin1String(KeyFileName))));
    return sources;
}

HistoryStore::HistoryStore(QString folder, KeySources keySources)
    : m_folder(std::move(folder))
    , m_keySources(std::move(keySources))
    , m_connection(QStringLiteral("cryvault-history-%1").arg(++connectionCounter))
    , m_order(QString::fromLatin1(DefaultOrder).split(u';'))
{
}

HistoryStore::~HistoryStore()
{
    closeConnection();
}

QString HistoryStore::filePath() const
{
    return QDir(m_folder).filePath(QLatin1String(FileName));
}

QSqlDatabase HistoryStore::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

void HistoryStore::openConnection(bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(filePath());
    // Read-only, the store is somebody else's for now: a read it cannot have
    // at once shows nothing rather than holding up the window once more.
    db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0")
                                  : SqliteBusy::connectOptions());
    if (!db.open())
        throw sqlFailure("The history store cannot be opened", db.lastError());
}

void HistoryStore::closeConnection()
{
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

void HistoryStore::OpenHistoryStore()
{
    closeConnection();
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
    case Contents::Ours:
        break;
    case Contents::Foreign:
        closeConnection();
        keepAside();
        if (!OwnerOnlyFile::createEmpty(path))
            throw std::runtime_error("The history store cannot be created: " + path.toStdString());
        openConnection();
        createSchema();
        break;
    case Contents::Empty:
        createSchema();
        break;
    }
    m_open = true;
    obtainKey();
}

HistoryStore::Contents HistoryStore::inspect() const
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
    int position = 0;
    while (query.next()) {
        if (position >= static_cast<int>(std::size(Columns)) ||
            query.value(1).toString() != QLatin1String(Columns[position].name))
            return Contents::Foreign;
        ++position;
    }
    return position == static_cast<int>(std::size(Columns)) ? Contents::Ours : Contents::Foreign;
}

void HistoryStore::keepAside()
{
    const QString path = filePath();
    const QString base = path + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString aside = base;
    for (int n = 2; QFile::exists(aside); ++n)
        aside = base + u'-' + QString::number(n);
    // Never overwrite what may be the user's only copy: without the rename
    // there is no new store either.
    if (!QFile::rename(path, aside))
        throw std::runtime_error("The history store is unreadable and cannot be kept aside: " + path.toStdString());
    for (const char* companion : {"-journal", "-wal", "-shm"})
        if (QFile::exists(path + QLatin1String(companion)))
            QFile::rename(path + QLatin1String(companion), aside + QLatin1String(companion));
    m_report.keptAsidePath = aside;
}

void HistoryStore::createSchema()
{
    QSqlDatabase db = database();
    QSqlQuery query(db);
    db.transaction();
    QStringList columns;
    for (const Column& column : Columns)
        columns << QStringLiteral("%1 %2").arg(QLatin1String(column.name), QLatin1String(column.type));
    if (!query.exec(QStringLiteral("CREATE TABLE History (%1)").arg(columns.join(QStringLiteral(", ")))) ||
        !query.exec(QStringLiteral("CREATE TABLE StoreInfo (Name TEXT PRIMARY KEY, Value BLOB)")) ||
        !query.exec(QStringLiteral("CREATE INDEX HistoryPaths ON History (OrgFilePath, DstFilePath)"))) {
        const QSqlError error = query.lastError();
        db.rollback();
        throw sqlFailure("The history store cannot be created", error);
    }
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO StoreInfo (Name, Value) VALUES (?, ?)"));
    for (const auto& [name, value] : {std::pair{FormatName, FormatTag}, std::pair{StoreIdName, randomStoreId().toLatin1()}}) {
        insert.addBindValue(name);
        insert.addBindValue(value);
        if (!insert.exec()) {
            const QSqlError error = insert.lastError();
            db.rollback();
            throw sqlFailure("The history store cannot be created", error);
        }
    }
    if (!db.commit())
        throw sqlFailure("The history store cannot be created", db.lastError());
}

QByteArray HistoryStore::info(const QString& name) const
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT Value FROM StoreInfo WHERE Name = ?"));
    query.addBindValue(name);
    if (!query.exec() || !query.next())
        return {};
    const QByteArray value = query.value(0).toByteArray();
    query.finish();
    return value;
}

void HistoryStore::setInfo(const QString& name, const QByteArray& value)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO StoreInfo (Name, Value) VALUES (?, ?)"));
    query.addBindValue(name);
    query.addBindValue(value);
    exec(query, "The history store cannot be written");
}

void HistoryStore::openReadOnly()
{
    closeConnection();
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

void HistoryStore::refuseWhenReadOnly(const char* what) const
{
    if (m_readOnly)
        throw std::runtime_error(std::string("The history is in use by another program: ") + what);
}

// The key of an existing store comes from where it was put; a source that
// cannot be reached now never leads to a second key.
bool HistoryStore::readRecordedKey(const QString& storeId, const QString& recordedSource, const QByteArray& keyCheck)
{
    if (recordedSource.isEmpty())
        return false;
    for (const auto& source : m_keySources) {
        if (source->name() != recordedSource)
            continue;
        if (source->read(storeId, m_key) == HistoryKeySource::Result::Found &&
            SecretColumn::open(m_key, 0, KeyCheckName, keyCheck) == KeyCheckText) {
            m_report.usesFileKey = recordedSource == QLatin1String("file");
            return true;
        }
    }
    return false;
}

void HistoryStore::obtainKey()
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
                throw sqlFailure("The history store cannot be set up", pragmas.lastError());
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

    if (!recordedSource.isEmpty()) {
        if (!readRecordedKey(storeId, recordedSource, keyCheck)) {
            m_key.clear();
            m_report.keysUnavailable = true;
        }
        return;
    }

    for (const auto& source : m_keySources) {
        const HistoryKeySource::Result found = source->read(storeId, m_key);
        if (found == HistoryKeySource::Result::Unavailable)
            continue;
        if (found == HistoryKeySource::Result::NotFound && !(m_key.generate() && source->write(storeId, m_key)))
            continue;
        QSqlDatabase db = database();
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
            throw sqlFailure("The history store cannot be written", db.lastError());
        }
        m_report.usesFileKey = source->name() == QLatin1String("file");
        return;
    }
    m_key.clear();
    m_report.keysUnavailable = true;
}

bool HistoryStore::keepsSourceContent(const QString& path)
{
    const HistorySourceKind kind = historySourceKind(path);
    if (!kind.picture && !kind.text)
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.size() <= MaxKeptSourceBytes;
}

HistoryStore::SourceContent HistoryStore::readSourceContent(const QString& path, const PictureReader& pictureReader)
{
    SourceContent content;
    if (!keepsSourceContent(path))
        return content;
    const HistorySourceKind kind = historySourceKind(path);
    if (kind.picture && pictureReader)
        content.photo = pictureReader(path);
    if (kind.text)
        content.memo = readTextLines(path, MaxKeptSourceBytes);
    return content;
}

qint64 HistoryStore::WriteHistoryRecord(const HistoryWrite& write)
{
    return writeRecord(write, readSourceContent(write.sourcePath, m_pictureReader));
}

qint64 HistoryStore::writeRecordWithoutSource(const HistoryWrite& write)
{
    return writeRecord(write, {});
}

bool HistoryStore::keepSourceContent(qint64 id, const QString& sourcePath, const SourceContent& content)
{
    if (!m_open || m_readOnly || !m_key.isSet() || (!content.photo && !content.memo))
        return false;
    QSqlDatabase db = database();
    if (!db.transaction())
        throw sqlFailure("The history record cannot be written", db.lastError());
    try {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT OrgFilePath FROM History WHERE ID = ?"));
        query.addBindValue(id);
        exec(query, "The history record cannot be written");
        const bool current = query.next() && query.value(0).toString() == sourcePath;
        query.finish();
        if (!current) {
            db.rollback();
            return false;
        }
        auto setSealed = [&](const char* column, QByteArray plain) {
            QSqlQuery set(db);
            set.prepare(QStringLiteral("UPDATE History SET %1 = ? WHERE ID = ?").arg(QLatin1String(column)));
            set.addBindValue(SecretColumn::seal(m_key, id, QLatin1String(column), plain));
            set.addBindValue(id);
            wipeBytes(plain);
            exec(set, "The history record cannot be written");
        };
        if (content.photo)
            setSealed("OrgPhoto", *content.photo);
        if (content.memo)
            setSealed("OrgMemo", content.memo->toUtf8());
        if (!db.commit())
            throw sqlFailure("The history record cannot be written", db.lastError());
        return true;
    } catch (...) {
        db.rollback();
        throw;
    }
}

qint64 HistoryStore::writeRecord(const HistoryWrite& write, const SourceContent& content)
{
    if (!m_open)
        throw std::runtime_error("The history store is not open.");
    refuseWhenReadOnly("the encryption was not recorded in the history.");
    if (!m_key.isSet())
        throw std::runtime_error("The history key is not available; the encryption was not recorded in the history.");

    const std::optional<QByteArray>& photo = content.photo;
    const std::optional<QString>& memo = content.memo;

    const QDateTime now = QDateTime::currentDateTime();
    bool numeric = false;
    const int keyLength = write.keyLength.trimmed().toInt(&numeric);

    QSqlDatabase db = database();
    if (!db.transaction())
        throw sqlFailure("The history record cannot be written", db.lastError());
    try {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT ID FROM History WHERE OrgFilePath = ? AND DstFilePath = ?"));
        query.addBindValue(write.sourcePath);
        query.addBindValue(write.destinationPath);
        exec(query, "The history record cannot be written");
        qint64 id = 0;
        const bool found = query.next();
        if (found)
            id = query.value(0).toLongLong();
        query.finish();
        if (!found) {
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO History (OrgFilePath, DstFilePath) VALUES (?, ?)"));
            insert.addBindValue(write.sourcePath);
            insert.addBindValue(write.destinationPath);
            exec(insert, "The history record cannot be written");
            id = insert.lastInsertId().toLongLong();
        }

        auto sealText = [&](const char* column, const QString& text) {
            QByteArray plain = text.toUtf8();
            const QByteArray sealed = SecretColumn::seal(m_key, id, QLatin1String(column), plain);
            wipeBytes(plain);
            return sealed;
        };

        QSqlQuery update(db);
        update.prepare(QStringLiteral(
            "UPDATE History SET OrgFileName = ?, DstFileName = ?, Mode = ?, Format = ?, KeyLength = ?, "
            "Key = ?, EncrpType = ?, EncMemo = ?, Yearmnday = ?, LastUpdate = ? WHERE ID = ?"));
        update.addBindValue(fileNamePart(write.sourcePath));
        update.addBindValue(fileNamePart(write.destinationPath));
        update.addBindValue(write.mode);
        update.addBindValue(write.format);
        // A key length that is no number (a selector left without an entry)
        // is recorded as having no value rather than failing after the file
        // was already encrypted.
        update.addBindValue(numeric ? QVariant(keyLength) : QVariant(QMetaType(QMetaType::Int)));
        update.addBindValue(sealText("Key", write.key));
        update.addBindValue(write.encrpType);
        update.addBindValue(sealText("EncMemo", write.encMemo));
        update.addBindValue(MakeHistoryStamp(now));
        update.addBindValue(now.toString(Qt::ISODateWithMs));
        update.addBindValue(id);
        exec(update, "The history record cannot be written");

        auto setSealed = [&](const char* column, const QByteArray& sealed) {
            QSqlQuery set(db);
            set.prepare(QStringLiteral("UPDATE History SET %1 = ? WHERE ID = ?").arg(QLatin1String(column)));
            set.addBindValue(sealed);
            set.addBindValue(id);
            exec(set, "The history record cannot be written");
        };
        if (photo)
            setSealed("OrgPhoto", SecretColumn::seal(m_key, id, QStringLiteral("OrgPhoto"), *photo));
        if (memo)
            setSealed("OrgMemo", sealText("OrgMemo", *memo));
        if (write.encrpType == QLatin1String("AES GCM")) {
            setSealed("ExtraField", sealText("ExtraField", write.extraField));
        } else if (write.encrpType == QLatin1String("RSA")) {
            setSealed("ExtraField", sealText("ExtraField", write.extraField));
            setSealed("XtraKey", sealText("XtraKey", write.xtraKey));
        }
        if (!db.commit())
            throw sqlFailure("The history record cannot be written", db.lastError());
        return id;
    } catch (...) {
        db.rollback();
        throw;
    }
}

bool HistoryStore::deleteRecord(qint64 id)
{
    if (!m_open)
        return false;
    refuseWhenReadOnly("the entry was not deleted.");
    QSqlDatabase db = database();
    if (!db.transaction())
        throw sqlFailure("The history entry cannot be deleted", db.lastError());
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM History WHERE ID = ?"));
    query.addBindValue(id);
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        db.rollback();
        throw sqlFailure("The history entry cannot be deleted", error);
    }
    const bool deleted = query.numRowsAffected() > 0;
    if (!db.commit())
        throw sqlFailure("The history entry cannot be deleted", db.lastError());
    return deleted;
}

void HistoryStore::setOrder(const QString& fieldList)
{
    const QStringList fields = fieldList.split(u';', Qt::SkipEmptyParts);
    for (const QString& field : fields)
        if (!isSortable(field))
            throw std::invalid_argument("The history cannot be sorted by " + field.toStdString());
    m_order = fields;
}

QList<qint64> HistoryStore::ids() const
{
    QList<qint64> result;
    if (!m_open)
        return result;
    QStringList orderBy = m_order;
    orderBy << QStringLiteral("ID");
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // The field names are checked against the table's columns in setOrder.
    if (!query.exec(QStringLiteral("SELECT ID FROM History ORDER BY %1").arg(orderBy.join(QStringLiteral(", "))))) {
        // A store opened read-only because another program holds it shows
        // nothing while that program keeps it locked.
        if (m_readOnly && SqliteBusy::isBusy(query.lastError()))
            return result;
        throw sqlFailure("The history cannot be read", query.lastError());
    }
    while (query.next())
        result << query.value(0).toLongLong();
    return result;
}

int HistoryStore::count() const
{
    if (!m_open)
        return 0;
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM History")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

std::optional<HistoryListEntry> HistoryStore::listEntry(qint64 id) const
{
    if (!m_open)
        return std::nullopt;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT OrgFilePath, DstFilePath, DstFileName, Mode, Format, Key, Yearmnday "
                                 "FROM History WHERE ID = ?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return std::nullopt;
    HistoryListEntry entry;
    entry.ID = id;
    entry.OrgFilePath = textOf(query.value(0));
    entry.DstFilePath = textOf(query.value(1));
    entry.DstFileName = textOf(query.value(2));
    entry.Mode = textOf(query.value(3));
    entry.Format = textOf(query.value(4));
    if (!query.value(5).isNull()) {
        if (auto opened = SecretColumn::open(m_key, id, QStringLiteral("Key"), query.value(5).toByteArray())) {
            entry.Key.value = QString::fromUtf8(*opened);
            wipeBytes(*opened);
        } else {
            entry.Key.unavailable = true;
        }
    }
    entry.Yearmnday = textOf(query.value(6));
    return entry;
}

std::optional<HistoryRecord> HistoryStore::record(qint64 id) const
{
    if (!m_open)
        return std::nullopt;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT * FROM History WHERE ID = ?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return std::nullopt;
    const QSqlRecord row = query.record();
    auto value = [&](const char* name) { return row.value(QLatin1String(name)); };
    auto secretText = [&](const char* name) {
        SecretValue<QString> secret;
        if (value(name).isNull())
            return secret;
        if (auto opened = SecretColumn::open(m_key, id, QLatin1String(name), value(name).toByteArray())) {
            secret.value = QString::fromUtf8(*opened);
            wipeBytes(*opened);
        } else {
            secret.unavailable = true;
        }
        return secret;
    };

    HistoryRecord record;
    record.ID = id;
    record.OrgFileName = textOf(value("OrgFileName"));
    record.OrgFilePath = textOf(value("OrgFilePath"));
    record.DstFileName = textOf(value("DstFileName"));
    record.DstFilePath = textOf(value("DstFilePath"));
    record.Mode = textOf(value("Mode"));
    record.Format = textOf(value("Format"));
    if (!value("KeyLength").isNull())
        record.KeyLength = value("KeyLength").toInt();
    record.Key = secretText("Key");
    record.EncrpType = textOf(value("EncrpType"));
    if (!value("OrgPhoto").isNull()) {
        record.OrgPhoto.value = SecretColumn::open(m_key, id, QStringLiteral("OrgPhoto"), value("OrgPhoto").toByteArray());
        record.OrgPhoto.unavailable = !record.OrgPhoto.value;
    }
    record.OrgMemo = secretText("OrgMemo");
    record.EncMemo = secretText("EncMemo");
    record.ExtraField = secretText("ExtraField");
    record.XtraKey = secretText("XtraKey");
    record.Yearmnday = textOf(value("Yearmnday"));
    if (!value("LastUpdate").isNull())
        record.LastUpdate = QDateTime::fromString(value("LastUpdate").toString(), Qt::ISODateWithMs);
    return record;
}
