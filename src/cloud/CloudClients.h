#pragma once

#include "cloud/CloudServices.h"
#include "cloud/CloudSettings.h"
#include "cloud/CloudStorage.h"

#include <memory>

namespace cloud {

// The client of service, keeping its tokens in startFolder.
std::unique_ptr<CloudStorage> makeCloudStorage(CloudService service, const QString& startFolder,
                                               const CloudSettings& settings);

} // namespace cloud
