#pragma once

#include "cloud/RcloneStorage.h"

namespace cloud {

// The Google Drive client: its token file and rclone backend come from its profile.
class GoogleDriveStorage : public RcloneStorage {
    Q_OBJECT
public:
    GoogleDriveStorage(const QString& startFolder, CloudSettings settings, QObject* parent = nullptr)
        : RcloneStorage(serviceProfile(CloudService::GoogleDrive), startFolder, std::move(settings), parent)
    {
    }
};

} // namespace cloud
