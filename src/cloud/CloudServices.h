#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace cloud {

enum class CloudService { Box, Dropbox, GoogleDrive, OneDrive };

// What differs between the services: their token file in the start folder,
// the rclone backend that speaks to them, and the remote options the
// application asks for (Google Drive: full access and per-file access).
struct ServiceProfile {
    CloudService service;
    QString displayName;   // "Box", "Dropbox", "GDrive", "OneDrive"
    QString commandName;   // box, dropbox, gdrive, onedrive
    QString tokenFileName; // "boxnetdrive.ini", ...
    QString rcloneType;    // box, dropbox, drive, onedrive
    QList<QPair<QString, QString>> remoteOptions;
};

const ServiceProfile& serviceProfile(CloudService service);
const QList<CloudService>& allCloudServices();
std::optional<CloudService> serviceByCommandName(const QString& name);

} // namespace cloud
