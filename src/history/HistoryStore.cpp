/*
 * Keeps the history's records in the table of the opened store, with secret columns sealed under
 * the store key, per record and per column. A write finds the record by its source and destination
 * paths or inserts one, then sets its plain and sealed fields in one transaction, so any failure
 * rolls everything back. Readers can fetch IDs in the chosen order, a light list entry that opens
 * only the key, or a whole record whose unopenable secrets are marked unavailable. A source's
 * picture or text can be read apart from the write and attached later through keepSourceContent,
 * which first checks that the record still has that source.
 */
#include "HistoryStore.h"

#include "HistorySourceKind.h"
#include "HistoryStamp.h"
#include "HistoryTable.h"
#include "SecretColumn.h"

#include "core/SqliteBusy.h"
#include "viewers/TextFileContent.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QVariant>

#include <stdexcept>

namespace {

bool isSortable(const QString& field)
{
    // A name that is not among the table's columns, or a secret column, cannot be sorted by,
    // because a sealed column holds sealed bytes instead of its text.
    for (const HistoryTable::Column& column : HistoryTable::Columns)
        if (field == QLatin1String(column.name))
            return !column.secret;
    return false;
}

std::optional<QString> textOf(const QVariant& value)
{
    // A NULL column stays without a value instead of becoming empty text.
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
    // Reads one byte past limit, so a file that grew beyond it is refused instead of being cut
    // short.
    const QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > limit)
        return std::nullopt;
    QString text = TextFileContent::decode(bytes);
    // A byte-order mark that survives decoding as a leading U+FEFF is dropped.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // One final line break is dropped before the others become CR LF, so the text does not end
    // with an empty line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

QString fileNamePart(const QString& path)
{
    // Paths come from this system or from peers: any of the separators ends a folder.
    const qsizetype separator = std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
    return separator < 0 ? path : path.mid(separator + 1).trimmed();
}

} // namespace

HistoryStore::KeySources HistoryStore::desktopKeySources(const QString& folder)
{
    KeySources sources;
    // The desktop's secret store is asked first, and the key file beside the store after it.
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
    : m_file(std::move(folder), std::move(keySources)),
      m_order(QString::fromLatin1(DefaultOrder).split(u';'))
{
}

HistoryStore::~HistoryStore() = default;

void HistoryStore::OpenHistoryStore()
{
    // Must be called before any other use. While the store is not open, every reader returns
    // nothing and every writer refuses.
    m_file.open();
}

bool HistoryStore::keepsSourceContent(const QString& path)
{
    const HistorySourceKind kind = historySourceKind(path);
    // Only picture and text sources keep content, and only when they are plain files of at most
    // MaxKeptSourceBytes.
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
    // Without a pictureReader no photo is taken; a source that is both picture and text gets both.
    if (kind.picture && pictureReader)
        content.photo = pictureReader(path);
    if (kind.text)
        content.memo = readTextLines(path, MaxKeptSourceBytes);
    return content;
}

qint64 HistoryStore::WriteHistoryRecord(const HistoryWrite& write)
{
    // Reads the source at the moment of recording. writeRecordWithoutSource records the same
    // fields but adds no photo or memo.
    return writeRecord(write, readSourceContent(write.sourcePath, m_pictureReader));
}

qint64 HistoryStore::writeRecordWithoutSource(const HistoryWrite& write)
{
    return writeRecord(write, {});
}

bool HistoryStore::keepSourceContent(qint64 id, const QString& sourcePath, const SourceContent& content)
{
    // Returns false and writes nothing when there is nothing to keep, or when the store cannot
    // take sealed values now.
    if (!m_file.isOpen() || m_file.isReadOnly() || !m_file.key().isSet() || (!content.photo && !content.memo))
        return false;
    QSqlDatabase db = m_file.database();
    if (!db.transaction())
        throw HistoryTable::sqlFailure("The history record cannot be written", db.lastError());
    try {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT OrgFilePath FROM History WHERE ID = ?"));
        query.addBindValue(id);
        HistoryTable::exec(query, "The history record cannot be written");
        // Content read for one source must not land on a record whose source path has since
        // changed or which was deleted; either case rolls back and returns false.
        const bool current = query.next() && query.value(0).toString() == sourcePath;
        query.finish();
        if (!current) {
            db.rollback();
            return false;
        }
        // plain is taken by value, so this copy can be passed to wipeBytes once it is sealed.
        auto setSealed = [&](const char* column, QByteArray plain) {
            QSqlQuery set(db);
            set.prepare(QStringLiteral("UPDATE History SET %1 = ? WHERE ID = ?").arg(QLatin1String(column)));
            set.addBindValue(SecretColumn::seal(m_file.key(), id, QLatin1String(column), plain));
            set.addBindValue(id);
            wipeBytes(plain);
            HistoryTable::exec(set, "The history record cannot be written");
        };
        if (content.photo)
            setSealed("OrgPhoto", *content.photo);
        if (content.memo)
            setSealed("OrgMemo", content.memo->toUtf8());
        if (!db.commit())
            throw HistoryTable::sqlFailure("The history record cannot be written", db.lastError());
        return true;
    } catch (...) {
        db.rollback();
        throw;
    }
}

qint64 HistoryStore::writeRecord(const HistoryWrite& write, const SourceContent& content)
{
    if (!m_file.isOpen())
        throw std::runtime_error("The history store is not open.");
    // These refusals throw before anything is read or written.
    m_file.refuseWhenReadOnly("the encryption was not recorded in the history.");
    if (!m_file.key().isSet())
        throw std::runtime_error("The history key is not available; the encryption was not recorded in the history.");

    const std::optional<QByteArray>& photo = content.photo;
    const std::optional<QString>& memo = content.memo;

    const QDateTime now = QDateTime::currentDateTime();
    bool numeric = false;
    // Leading and trailing spaces are ignored, so " 256 " records 256.
    const int keyLength = write.keyLength.trimmed().toInt(&numeric);

    QSqlDatabase db = m_file.database();
    if (!db.transaction())
        throw HistoryTable::sqlFailure("The history record cannot be written", db.lastError());
    try {
        QSqlQuery query(db);
        // The source and destination together identify a record: encrypting the same pair again
        // overwrites that record instead of adding one.
        query.prepare(QStringLiteral("SELECT ID FROM History WHERE OrgFilePath = ? AND DstFilePath = ?"));
        query.addBindValue(write.sourcePath);
        query.addBindValue(write.destinationPath);
        HistoryTable::exec(query, "The history record cannot be written");
        qint64 id = 0;
        const bool found = query.next();
        if (found)
            id = query.value(0).toLongLong();
        query.finish();
        if (!found) {
            QSqlQuery insert(db);
            // The row is inserted first because every seal call takes the record's ID, which is
            // known only after the insert.
            insert.prepare(QStringLiteral("INSERT INTO History (OrgFilePath, DstFilePath) VALUES (?, ?)"));
            insert.addBindValue(write.sourcePath);
            insert.addBindValue(write.destinationPath);
            HistoryTable::exec(insert, "The history record cannot be written");
            id = insert.lastInsertId().toLongLong();
        }

        // Each value is sealed with the record's ID and the column name, the same pair that record
        // and listEntry pass when opening it.
        auto sealText = [&](const char* column, const QString& text) {
            QByteArray plain = text.toUtf8();
            const QByteArray sealed = SecretColumn::seal(m_file.key(), id, QLatin1String(column), plain);
            wipeBytes(plain);
            return sealed;
        };

        QSqlQuery update(db);
        update.prepare(
            QStringLiteral("UPDATE History SET OrgFileName = ?, DstFileName = ?, Mode = ?, Format = ?, KeyLength = ?, "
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
        // Yearmnday keeps the local 14-digit stamp for display; LastUpdate keeps the ISO time with
        // milliseconds.
        update.addBindValue(MakeHistoryStamp(now));
        update.addBindValue(now.toString(Qt::ISODateWithMs));
        update.addBindValue(id);
        HistoryTable::exec(update, "The history record cannot be written");

        auto setSealed = [&](const char* column, const QByteArray& sealed) {
            QSqlQuery set(db);
            set.prepare(QStringLiteral("UPDATE History SET %1 = ? WHERE ID = ?").arg(QLatin1String(column)));
            set.addBindValue(sealed);
            set.addBindValue(id);
            HistoryTable::exec(set, "The history record cannot be written");
        };
        // Photo and memo are set only when there is content, so an updated record keeps those
        // stored by an earlier write.
        if (photo)
            setSealed("OrgPhoto", SecretColumn::seal(m_file.key(), id, QStringLiteral("OrgPhoto"), *photo));
        if (memo)
            setSealed("OrgMemo", sealText("OrgMemo", *memo));
        // Other algorithms leave ExtraField and XtraKey as an earlier write of this record left
        // them, and AES GCM never touches XtraKey.
        if (write.encrpType == QLatin1String("AES GCM")) {
            setSealed("ExtraField", sealText("ExtraField", write.extraField));
        } else if (write.encrpType == QLatin1String("RSA")) {
            setSealed("ExtraField", sealText("ExtraField", write.extraField));
            setSealed("XtraKey", sealText("XtraKey", write.xtraKey));
        }
        if (!db.commit())
            throw HistoryTable::sqlFailure("The history record cannot be written", db.lastError());
        return id;
    } catch (...) {
        // The rollback undoes the insert as well, so a failed write leaves no half-made record.
        db.rollback();
        throw;
    }
}

bool HistoryStore::deleteRecord(qint64 id)
{
    if (!m_file.isOpen())
        return false;
    m_file.refuseWhenReadOnly("the entry was not deleted.");
    QSqlDatabase db = m_file.database();
    if (!db.transaction())
        throw HistoryTable::sqlFailure("The history entry cannot be deleted", db.lastError());
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM History WHERE ID = ?"));
    query.addBindValue(id);
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        db.rollback();
        throw HistoryTable::sqlFailure("The history entry cannot be deleted", error);
    }
    // Gives false when no record had this ID; the commit still runs.
    const bool deleted = query.numRowsAffected() > 0;
    if (!db.commit())
        throw HistoryTable::sqlFailure("The history entry cannot be deleted", db.lastError());
    return deleted;
}

void HistoryStore::setOrder(const QString& fieldList)
{
    // Every field is checked before any is taken, so a bad list leaves the order unchanged; an
    // empty list orders by ID alone.
    const QStringList fields = fieldList.split(u';', Qt::SkipEmptyParts);
    for (const QString& field : fields)
        if (!isSortable(field))
            throw std::invalid_argument("The history cannot be sorted by " + field.toStdString());
    m_order = fields;
}

QList<qint64> HistoryStore::ids() const
{
    QList<qint64> result;
    if (!m_file.isOpen())
        return result;
    QStringList orderBy = m_order;
    // Putting ID last makes the order total, so records equal in every chosen field still come
    // back in the same order.
    orderBy << QStringLiteral("ID");
    QSqlQuery query(m_file.database());
    query.setForwardOnly(true);
    // The field names are checked against the table's columns in setOrder.
    if (!query.exec(QStringLiteral("SELECT ID FROM History ORDER BY %1").arg(orderBy.join(QStringLiteral(", "))))) {
        // A store opened read-only because another program holds it shows
        // nothing while that program keeps it locked.
        if (m_file.isReadOnly() && SqliteBusy::isBusy(query.lastError()))
            return result;
        throw HistoryTable::sqlFailure("The history cannot be read", query.lastError());
    }
    while (query.next())
        result << query.value(0).toLongLong();
    return result;
}

int HistoryStore::count() const
{
    // Also gives 0 when the count query fails.
    if (!m_file.isOpen())
        return 0;
    QSqlQuery query(m_file.database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM History")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

std::optional<HistoryListEntry> HistoryStore::listEntry(qint64 id) const
{
    if (!m_file.isOpen())
        return std::nullopt;
    QSqlQuery query(m_file.database());
    // Key is the only secret column read, so showing an entry opens no other secret.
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
        if (auto opened = SecretColumn::open(m_file.key(), id, QStringLiteral("Key"), query.value(5).toByteArray())) {
            entry.Key.value = QString::fromUtf8(*opened);
            wipeBytes(*opened);
        } else {
            entry.Key.unavailable = true;
        }
    }
    entry.Yearmnday = textOf(query.value(6));
    return entry;
}

std::optional<qint64> HistoryStore::newestRecordWithDestination(const QString& destinationPath) const
{
    if (!m_file.isOpen() || destinationPath.isEmpty())
        return std::nullopt;
    QSqlQuery query(m_file.database());
    query.prepare(
        QStringLiteral("SELECT ID FROM History WHERE DstFilePath = ? ORDER BY LastUpdate DESC, ID DESC LIMIT 1"));
    query.addBindValue(destinationPath);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

std::optional<HistoryRecord> HistoryStore::record(qint64 id) const
{
    if (!m_file.isOpen())
        return std::nullopt;
    QSqlQuery query(m_file.database());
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
        if (auto opened = SecretColumn::open(m_file.key(), id, QLatin1String(name), value(name).toByteArray())) {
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
    // The photo stays as bytes, unlike the text secrets, which are decoded as UTF-8.
    if (!value("OrgPhoto").isNull()) {
        record.OrgPhoto.value =
            SecretColumn::open(m_file.key(), id, QStringLiteral("OrgPhoto"), value("OrgPhoto").toByteArray());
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

std::optional<qint64> HistoryStore::idWithDestination(const QString& path) const
{
    if (!m_file.isOpen())
        return std::nullopt;
    QSqlQuery query(m_file.database());
    // Goes by the highest ID with this destination, where newestRecordWithDestination goes by
    // LastUpdate.
    query.prepare(QStringLiteral("SELECT ID FROM History WHERE DstFilePath = ? ORDER BY ID DESC LIMIT 1"));
    query.addBindValue(path);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}
