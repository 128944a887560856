#pragma once

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>
#include <string>

// The History table as both halves of the store know it: its columns in the
// record's order with their SQL types, and how a failed statement is
// reported.
namespace HistoryTable {

struct Column {
    const char* name;
    const char* type;
    bool secret; // sealed under the store key, so it cannot be sorted on
};

inline constexpr Column Columns[] = {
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

inline std::runtime_error sqlFailure(const char* what, const QSqlError& error)
{
    return std::runtime_error(std::string(what) + ": " + error.text().toStdString());
}

inline void exec(QSqlQuery& query, const char* what)
{
    if (!query.exec())
        throw sqlFailure(what, query.lastError());
}

} // namespace HistoryTable
