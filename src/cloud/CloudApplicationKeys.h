#pragma once

#include "cloud/CloudServices.h"
#include "cloud/CloudSettings.h"

#include <QString>

#include <map>

namespace cloud {

// The deployer's application keys, one section a service named by its
// command name ("box", "dropbox", "gdrive", "onedrive") with the lines
// "client_id = ..." and "client_secret = ...", in this file of the start
// folder. A service without a section uses rclone's own registration.
inline const QString ApplicationKeysFileName = QStringLiteral("cloudapps.ini");

// The settings of every service, with the keys the file in startFolder
// gives. The file holds secrets: one that others can read is narrowed to
// its owner, and *note (when given) says so.
std::map<CloudService, CloudSettings> cloudSettingsFor(const QString& startFolder, QString* note = nullptr);

} // namespace cloud
