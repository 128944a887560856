#pragma once

#include "cloud/RcloneStorage.h"

namespace cloud {

// The Dropbox client: its token file and rclone backend come from its profile.
class DropboxStorage : public RcloneStorage {
    Q_OBJECT
public:
    DropboxStorage(const QString& startFolder, CloudSettings settings, QObject* parent = nullptr)
        : RcloneStorage(serviceProfile(CloudService::Dropbox), startFolder, std::move(settings), parent)
    {
    }
};

} // namespace cloud
