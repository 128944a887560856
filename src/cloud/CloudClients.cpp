/*
 * Creates the client for a chosen service: each enum value gets its own storage class, built with
 * the start folder and settings, and handed back as a CloudStorage that the caller owns.
 */
#include "cloud/CloudClients.h"

#include "cloud/BoxStorage.h"
#include "cloud/DropboxStorage.h"
#include "cloud/GoogleDriveStorage.h"
#include "cloud/OneDriveStorage.h"

namespace cloud {

std::unique_ptr<CloudStorage> makeCloudStorage(CloudService service, const QString& startFolder,
                                               const CloudSettings& settings)
{
    switch (service) {
    case CloudService::Box: return std::make_unique<BoxStorage>(startFolder, settings);
    case CloudService::Dropbox: return std::make_unique<DropboxStorage>(startFolder, settings);
    case CloudService::GoogleDrive: return std::make_unique<GoogleDriveStorage>(startFolder, settings);
    case CloudService::OneDrive: return std::make_unique<OneDriveStorage>(startFolder, settings);
    }
    // Reached only for a value outside the enum, in which case callers get null.
    return nullptr;
}

} // namespace cloud
