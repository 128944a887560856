/*
 * Keeps the working state's options in one row of one SQLite table: the row with the lowest ID.
 * The Field arrays tie each column to a WorkingState member through a member pointer, and their
 * order fixes the column order for creating, checking, reading and writing. LoadOptions opens the
 * file, checks its shape, moves a damaged file aside and reads that row into the state. The save
 * methods go through writeFirstRecord, which first reopens a store that was not ready at load and
 * then updates or inserts the row in one transaction. m_ready and m_blocked carry the load's
 * outcome over to later saves.
 */
#include "OptionsStore.h"

#include "core/SqliteBusy.h"
#include "core/WorkingState.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <limits>

namespace {

const QString Table = QStringLiteral("Options");
const QString DriverName = QStringLiteral("QSQLITE");

// One stored option: its column and the working-state member it mirrors
// (exactly one of the member pointers is set).
struct Field {
    // name is the column name and type its declared SQL type; checkShape compares both, the type
    // upper-cased, with what the table reports.
    const char* name;
    const char* type;
    QString WorkingState::*text = nullptr;
    int WorkingState::*number = nullptr;
    quint32 WorkingState::*colour = nullptr;
    bool WorkingState::*flag = nullptr;
};

// Columns 1 to 19 in their stored order; ID comes before, LastUpdated after.
const Field Fields[] = {
    {"LocalUser", "TEXT", &WorkingState::LOCAL_USER},
    {"StyleIndx", "INTEGER", nullptr, &WorkingState::STYLE_INDEX},
    {"SaveFileFldr", "TEXT", &WorkingState::SENDFILE_PATH},
    {"FolderColor", "BIGINT", nullptr, nullptr, &WorkingState::FOLDERTILE_CLR},
    {"PictureColor", "BIGINT", nullptr, nullptr, &WorkingState::IMAGEFILE_CLR},
    {"VideoColor", "BIGINT", nullptr, nullptr, &WorkingState::VIDEOFILE_CLR},
    {"MusicColor", "BIGINT", nullptr, nullptr, &WorkingState::MUSICFILE_CLR},
    {"SoundColor", "BIGINT", nullptr, nullptr, &WorkingState::SOUNDFILE_CLR},
    {"TextColor", "BIGINT", nullptr, nullptr, &WorkingState::TEXTFILE_CLR},
    {"DatabaseColor", "BIGINT", nullptr, nullptr, &WorkingState::DATABASEFILE_CLR},
    {"StrtUpTIps", "BOOLEAN", nullptr, nullptr, nullptr, &WorkingState::STRTTIPS_FLG},
    {"UseExtViewr", "BOOLEAN", nullptr, nullptr, nullptr, &WorkingState::USEEXTVIEWR_FLG},
    {"UseEncExt", "BOOLEAN", nullptr, nullptr, nullptr, &WorkingState::USEENCEXT_FLG},
    {"WinLeft", "INTEGER", nullptr, &WorkingState::WINLEFT},
    {"WinTop", "INTEGER", nullptr, &WorkingState::WINTOP},
    {"WinHeight", "INTEGER", nullptr, &WorkingState::WINHEIGHT},
    {"WinWidth", "INTEGER", nullptr, &WorkingState::WINWIDTH},
    {"FontColor", "BIGINT", nullptr, nullptr, &WorkingState::FONT_COLOR},
    {"ShrAllFlg", "BOOLEAN", nullptr, nullptr, nullptr, &WorkingState::TETHALLAPPS_FLG},
};

// After LastUpdated: the package-key scrambler's table pair, a deployment's
// own choice (empty: the built-in pair; no control shows them, "Save" keeps
// what was loaded), then the LAN pairing password. Fields are only ever
// added at the end: a store without the later ones gains them on opening.
const Field DeploymentFields[] = {
    {"ScramblerPlain", "TEXT", &WorkingState::SCRAMBLER_PLAIN},
    {"ScramblerSubstitute", "TEXT", &WorkingState::SCRAMBLER_SUBSTITUTE},
    {"PairingPassword", "TEXT", &WorkingState::PAIRING_PASSWORD},
};

// Written by SaveOptions as a UTC timestamp; columnList leaves it out, so it is never read back
// into the state.
const char* const LastUpdated = "LastUpdated";
const char* const LastUpdatedType = "DATETIME";
const char* const IdType = "INTEGER";
// Names from Fields; storeGeometry binds its four values in this order.
const QStringList GeometryFields{"WinLeft", "WinTop", "WinHeight", "WinWidth"};

QString tr(const char* text)
{
    return QCoreApplication::translate("OptionsStore", text);
}

// Colours travel as the signed 32-bit value of their ARGB bits: an opaque
// colour is stored as a negative number.
qint64 storedColour(quint32 colour)
{
    // Opaque white, 0xFFFFFFFF, is stored as -1; readValue masks it back to 0xFFFFFFFF.
    return static_cast<qint32>(colour);
}

QVariant storedValue(const Field& field, const WorkingState& state)
{
    // Tested in a fixed order, relying on exactly one pointer being set; a Field with none set
    // would be read through a null flag pointer.
    if (field.text)
        return state.*field.text;
    if (field.number)
        return state.*field.number;
    if (field.colour)
        return storedColour(state.*field.colour);
    return state.*field.flag;
}

// A value of the wrong kind (edited by hand, another program) is treated
// like no value: the default stays.
void readValue(const Field& field, const QVariant& value, WorkingState& state)
{
    // A NULL column, such as one added by ALTER TABLE or left out of an INSERT, keeps the default.
    if (value.isNull())
        return;
    if (field.text) {
        state.*field.text = value.toString();
        return;
    }
    bool ok = false;
    // A text cell such as "12" converts; "abc" fails and leaves the member unchanged.
    const qlonglong number = value.toLongLong(&ok);
    if (!ok)
        return;
    if (field.number) {
        // Out-of-range numbers are dropped rather than truncated: 3000000000 leaves the member as
        // it was.
        if (number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max())
            state.*field.number = static_cast<int>(number);
    } else if (field.colour) {
        // Keeps the low 32 bits, so a negative stored colour such as -1 becomes 0xFFFFFFFF.
        state.*field.colour = static_cast<quint32>(number & 0xFFFFFFFF);
    } else {
        // Any non-zero number counts as true.
        state.*field.flag = number != 0;
    }
}

// Fields, then DeploymentFields, without ID and LastUpdated: LoadOptions reads result columns 0 to
// 18 for Fields and 19 to 21 for the rest.
QString columnList()
{
    QStringList names;
    for (const Field& field : Fields)
        names << QLatin1String(field.name);
    for (const Field& field : DeploymentFields)
        names << QLatin1String(field.name);
    return names.join(QStringLiteral(", "));
}

QString nextConnectionName()
{
    // QSqlDatabase keeps connections by name; the atomic counter gives every store its own name,
    // even when stores are made on several threads.
    static std::atomic<int> counter{0};
    return QStringLiteral("cryvault-options-%1").arg(++counter);
}

} // namespace

// Only the path and connection name are set; the file is not touched until open.
OptionsStore::OptionsStore(const QString& folder)
    : m_path(QDir(folder).filePath(fileName())),
      m_connection(nextConnectionName())
{
}

OptionsStore::~OptionsStore()
{
    closeConnection();
}

void OptionsStore::closeConnection()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    // A later write then reopens through ensureWritable.
    m_ready = false;
}

// The options hold the pairing password: the file is its owner's alone, made
// so before SQLite writes its first byte, and narrowed when an older copy was
// readable by others. SQLite gives its journal the same permission bits.
void OptionsStore::keepToOwner() const
{
    constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(m_path);
    if (!file.exists()) {
        // NewOnly fails if the file appeared in between; the empty file it leaves is taken by
        // SQLite as a new database.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
            file.close();
        return;
    }
    // Any group, other or execute bit narrows the file: 0644 becomes 0600.
    if ((file.permissions() & ~(OwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
        file.setPermissions(OwnerOnly);
}

OptionsStore::OpenResult OptionsStore::open(QString& detail)
{
    // Frees the connection name before addDatabase reuses it.
    closeConnection();
    // Runs before SQLite opens the path, so a new file already has the owner-only bits.
    keepToOwner();
    QSqlDatabase db = QSqlDatabase::addDatabase(DriverName, m_connection);
    db.setDatabaseName(m_path);
    db.setConnectOptions(SqliteBusy::connectOptions());
    if (!db.open()) {
        detail = db.lastError().text();
        return OpenResult::Failed;
    }
    // db.open() succeeding says little about the contents; checkShape decides between Ready,
    // Damaged and Locked.
    return checkShape(detail);
}

// The file must be an SQLite database that passes its own check and holds
// either nothing yet or exactly the options table.
OptionsStore::OpenResult OptionsStore::checkShape(QString& detail)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    auto failed = [&] {
        detail = query.lastError().text();
        // The split matters to LoadOptions: a Locked file is left in place, a Damaged one is moved
        // aside.
        return SqliteBusy::isBusy(query.lastError()) ? OpenResult::Locked : OpenResult::Damaged;
    };

    if (!query.exec(QStringLiteral("PRAGMA quick_check")))
        return failed();
    // quick_check returns a single "ok" row on success; otherwise its first row becomes the
    // detail.
    if (!query.next() || query.value(0).toString() != QLatin1String("ok")) {
        detail = query.value(0).toString();
        return OpenResult::Damaged;
    }

    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return failed();
    QStringList tables;
    while (query.next())
        tables << query.value(0).toString();
    // AUTOINCREMENT makes SQLite keep sqlite_sequence, so it is not counted as a foreign table.
    tables.removeAll(QStringLiteral("sqlite_sequence"));
    // A database with no tables, including the empty file keepToOwner made, gets the options
    // table.
    if (tables.isEmpty())
        return createTable(detail) ? OpenResult::Ready : OpenResult::Failed;
    if (tables != QStringList{Table}) {
        detail = tr("it holds other tables");
        return OpenResult::Damaged;
    }

    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(Table)))
        return failed();
    QStringList columns;
    // Each column becomes "name TYPE", the same form as the expected list below.
    while (query.next())
        columns << query.value(1).toString() + QLatin1Char(' ') + query.value(2).toString().toUpper();
    QStringList expected{QStringLiteral("ID ") + QLatin1String(IdType)};
    for (const Field& field : Fields)
        expected << QLatin1String(field.name) + QLatin1Char(' ') + QLatin1String(field.type);
    expected << QLatin1String(LastUpdated) + QLatin1Char(' ') + QLatin1String(LastUpdatedType);
    for (const Field& field : DeploymentFields)
        expected << QLatin1String(field.name) + QLatin1Char(' ') + QLatin1String(field.type);
    // A store written before the last fields were added: they are added
    // empty, so their defaults stay in force.
    const qsizetype required = expected.size() - qsizetype(std::size(DeploymentFields)) + 2;
    // ID, 19 Fields, LastUpdated and 3 deployment fields make 24 expected columns, so required is
    // 23: only a table lacking just PairingPassword, with its first 23 columns matching, is
    // extended; 22 columns or fewer fail the comparison below.
    if (columns.size() >= required && columns.size() < expected.size() && expected.mid(0, columns.size()) == columns) {
        for (qsizetype i = columns.size(); i < expected.size(); ++i) {
            // Each entry of expected is already "name TYPE", the form ADD COLUMN takes; existing
            // rows hold NULL there, so readValue keeps the defaults.
            if (!query.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(Table, expected.at(i))))
                return failed();
        }
        return OpenResult::Ready;
    }
    // Any other difference in order, name, type or count is Damaged.
    if (columns != expected) {
        detail = tr("its table has other fields");
        return OpenResult::Damaged;
    }
    return OpenResult::Ready;
}

bool OptionsStore::createTable(QString& detail)
{
    // The AUTOINCREMENT key is what creates sqlite_sequence.
    QStringList columns{QStringLiteral("ID %1 PRIMARY KEY AUTOINCREMENT").arg(QLatin1String(IdType))};
    for (const Field& field : Fields)
        columns << QLatin1String(field.name) + QLatin1Char(' ') + QLatin1String(field.type);
    columns << QLatin1String(LastUpdated) + QLatin1Char(' ') + QLatin1String(LastUpdatedType);
    for (const Field& field : DeploymentFields)
        columns << QLatin1String(field.name) + QLatin1Char(' ') + QLatin1String(field.type);
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(Table, columns.join(QStringLiteral(", "))))) {
        detail = query.lastError().text();
        return false;
    }
    return true;
}

// Moves the file (and a journal SQLite may have left beside it, which must
// not be replayed into a new store) to a free name with a ".damaged-" suffix.
bool OptionsStore::keepAside(QString& keptAs)
{
    closeConnection();
    // The stamp is to the second; if that name is taken, "-2", "-3" and so on are added to the
    // stamp until a free name is found.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFile::exists(target); ++n)
        target = m_path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    // When the main file cannot be moved, its companions are left untouched and the caller treats
    // the store as blocked.
    if (!QFile::rename(m_path, target))
        return false;
    // Companions are moved on a best-effort basis: a failed rename is ignored.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString companion = m_path + QLatin1String(suffix);
        if (QFile::exists(companion))
            QFile::rename(companion, target + QLatin1String(suffix));
    }
    // Only the file name goes into the user's message.
    keptAs = QFileInfo(target).fileName();
    return true;
}

void OptionsStore::LoadOptions(WorkingState& state)
{
    // Both are reset so that a new load reports and blocks afresh.
    m_problem.clear();
    m_blocked = false;
    QString detail;
    OpenResult result = open(detail);
    if (result == OpenResult::Damaged) {
        QString keptAs;
        if (keepAside(keptAs)) {
            m_problem = tr("%1 could not be read (%2): the default options are in force; the file was kept as %3.")
                            .arg(fileName(), detail, keptAs);
            QString again;
            // The reopen finds no file and creates a new table; should it fail, the kept-aside
            // message stays and the check below returns without m_ready.
            result = open(again);
        } else {
            // Blocked stays set: every later save throws in ensureWritable.
            m_blocked = true;
            m_problem = tr("%1 could not be read (%2) nor moved aside: the default options are in force and "
                           "will not be saved.")
                            .arg(fileName(), detail);
            return;
        }
    } else if (result == OpenResult::Locked) {
        // Not blocked: a later save tries to open the file again.
        m_problem = tr("%1 is locked by another program: the default options are in force.").arg(fileName());
        return;
    }
    if (result != OpenResult::Ready) {
        if (m_problem.isEmpty())
            m_problem = tr("%1 could not be opened (%2): the default options are in force.").arg(fileName(), detail);
        return;
    }
    // Set before the read, so a failed read still leaves saving possible.
    m_ready = true;

    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // The lowest ID is also the row that writeFirstRecord updates.
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY ID LIMIT 1").arg(columnList(), Table))) {
        m_problem = tr("%1 could not be read (%2): the default options are in force.")
                        .arg(fileName(), query.lastError().text());
        return;
    }
    // An empty table leaves the whole state, STYLE_CHOSEN included, at its defaults.
    if (!query.next())
        return;
    int column = 0;
    for (const Field& field : Fields) {
        const QVariant value = query.value(column++);
        readValue(field, value, state);
        // A stored -1 counts as chosen but becomes index 1; NULL leaves STYLE_CHOSEN false and the
        // index at its default.
        if (field.number == &WorkingState::STYLE_INDEX) {
            state.STYLE_CHOSEN = !value.isNull();
            if (state.STYLE_INDEX == -1)
                state.STYLE_INDEX = 1;
        }
    }
    // column carries on from 19, after the Fields values.
    for (const Field& field : DeploymentFields)
        readValue(field, query.value(column++), state);
}

// A store that was locked or could not be opened at start is tried again;
// one whose damaged file is still in place is never written.
void OptionsStore::ensureWritable()
{
    // Refuses every write while the damaged file is still in place.
    if (m_blocked)
        throw Error(tr("%1 is damaged and could not be moved aside; the options were not saved.")
                        .arg(fileName())
                        .toStdString());
    if (m_ready)
        return;
    QString detail;
    const OpenResult result = open(detail);
    // Damaged at save time is not moved aside here; it blocks all later saves.
    if (result == OpenResult::Damaged) {
        m_blocked = true;
        throw Error(tr("%1 is damaged (%2); the options were not saved.").arg(fileName(), detail).toStdString());
    }
    if (result != OpenResult::Ready)
        throw Error(
            tr("%1 could not be opened (%2); the options were not saved.").arg(fileName(), detail).toStdString());
    m_ready = true;
}

void OptionsStore::writeFirstRecord(const QStringList& fields, const QVariantList& values)
{
    // May throw before any transaction begins.
    ensureWritable();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // Rolls back and throws, so a failed step stops everything after it.
    auto fail = [&](const QSqlError& error) {
        db.rollback();
        throw Error(tr("%1 could not be written (%2).").arg(fileName(), error.text()).toStdString());
    };
    if (!db.transaction())
        fail(db.lastError());

    QStringList assignments;
    for (const QString& field : fields)
        assignments << field + QStringLiteral(" = ?");
    QSqlQuery update(db);
    // Values are bound by position, so fields and values must pair in the same order.
    update.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE ID = (SELECT MIN(ID) FROM %1)")
                       .arg(Table, assignments.join(QStringLiteral(", "))));
    for (const QVariant& value : values)
        update.addBindValue(value);
    if (!update.exec())
        fail(update.lastError());

    // No row yet: the insert sets only these columns and the rest stay NULL. storeGeometry on an
    // empty table, for instance, leaves StyleIndx NULL, and the next load sees no chosen style.
    if (update.numRowsAffected() == 0) {
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(Table, fields.join(QStringLiteral(", ")),
                                QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
        for (const QVariant& value : values)
            insert.addBindValue(value);
        if (!insert.exec())
            fail(insert.lastError());
    }
    if (!db.commit())
        fail(db.lastError());
}

void OptionsStore::SaveOptions(const WorkingState& state)
{
    QStringList fields;
    QVariantList values;
    for (const Field& field : Fields) {
        fields << QLatin1String(field.name);
        // No index until the user picks a look, so the desktop's scheme
        // keeps leading after "Save".
        const bool unchosenStyle = field.number == &WorkingState::STYLE_INDEX && !state.STYLE_CHOSEN;
        // NULL here makes the next LoadOptions leave STYLE_CHOSEN false.
        values << (unchosenStyle ? QVariant() : storedValue(field, state));
    }
    fields << QLatin1String(LastUpdated);
    values << QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    for (const Field& field : DeploymentFields) {
        fields << QLatin1String(field.name);
        values << storedValue(field, state);
    }
    writeFirstRecord(fields, values);
}

void OptionsStore::storeStyleIndex(const WorkingState& state)
{
    // Stores the index whether or not it was chosen, so the next load sets STYLE_CHOSEN.
    writeFirstRecord({QStringLiteral("StyleIndx")}, {state.STYLE_INDEX});
}

void OptionsStore::storeGeometry(const WorkingState& state)
{
    // Values follow the order of GeometryFields.
    writeFirstRecord(GeometryFields, {state.WINLEFT, state.WINTOP, state.WINHEIGHT, state.WINWIDTH});
}
