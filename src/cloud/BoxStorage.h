#pragma once

#include "cloud/RcloneStorage.h"

namespace cloud {

// The Box client: its token file and rclone backend come from its profile.
class BoxStorage : public RcloneStorage {
    Q_OBJECT
public:
    BoxStorage(const QString& startFolder, CloudSettings settings, QObject* parent = nullptr)
        : RcloneStorage(serviceProfile(CloudService::Box), startFolder, std::move(settings), parent)
    {
    }
};

} // namespace cloud
