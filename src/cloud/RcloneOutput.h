#pragma once

#include "cloud/CloudItem.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

// Readers of what rclone prints: its JSON log lines on stderr (with
// --use-json-log) and its JSON results on stdout.
namespace cloud::RcloneOutput {

struct TransferStats {
    qint64 position = 0;
    qint64 total = 0;
};

// The transfer figures of one stats log line, if the line is one and it
// reports a running or completed transfer.
std::optional<TransferStats> parseStatsLine(const QByteArray& line);

// The sign-in address rclone's local listener offers, if the line gives it.
std::optional<QUrl> parseSignInUrl(const QByteArray& line);

// The reason rclone gives for failing: its closing "Failed to ..." line,
// else its last error, else its last line; empty when it printed nothing.
QString failureMessage(const QList<QByteArray>& stderrLines);

// An `lsjson` array; paths are made full by putting folder in front.
std::optional<QList<CloudItem>> parseListing(const QByteArray& json, const QString& folder);

// An `lsjson --stat` object for the item at path.
std::optional<CloudItem> parseStat(const QByteArray& json, const QString& path);

// An `about --json` object.
std::optional<CloudDriveInfo> parseAbout(const QByteArray& json);

// The remote names `rclone listremotes` prints, one "name:" a line, in its
// order; lines that name no remote are passed over.
QStringList parseRemoteNames(const QByteArray& output);

// rclone's time stamps (RFC 3339, up to nanoseconds).
QDateTime parseTime(const QString& text);

} // namespace cloud::RcloneOutput
