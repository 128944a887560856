#pragma once

#include "cloud/RcloneStorage.h"

namespace cloud {

// The OneDrive client: its token file and rclone backend come from its profile.
class OneDriveStorage : public RcloneStorage {
    Q_OBJECT
public:
    OneDriveStorage(const QString& startFolder, CloudSettings settings, QObject* parent = nullptr)
        : RcloneStorage(serviceProfile(CloudService::OneDrive), startFolder, std::move(settings), parent)
    {
    }
};

} // namespace cloud
