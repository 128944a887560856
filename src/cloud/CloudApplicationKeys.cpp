/*
 * Builds the settings map for every cloud service. Application keys are filled in from the keys
 * file in the start folder when that file exists and loads. If the file is absent or cannot be
 * loaded, every service keeps default settings.
 */
#include "cloud/CloudApplicationKeys.h"

#include "cloud/RcloneConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cloud {

std::map<CloudService, CloudSettings> cloudSettingsFor(const QString& startFolder, QString* note)
{
    std::map<CloudService, CloudSettings> settings;
    for (CloudService service : allCloudServices())
        settings[service] = CloudSettings{};
    const QString path = QDir(startFolder).filePath(ApplicationKeysFileName);
    if (!QFileInfo::exists(path))
        return settings;
    constexpr auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // restrictToOwner is called only when a group or other bit is set. The note is written only
    // when the narrowing succeeds and a pointer was given.
    if ((QFile::permissions(path) & others) && RcloneConfigFile::restrictToOwner(path) && note)
        *note = QStringLiteral("%1 could be read by other users; it is now readable by you only.")
                    .arg(ApplicationKeysFileName);
    RcloneConfigFile file(path);
    if (!file.load())
        return settings;
    for (CloudService service : allCloudServices()) {
        // Each service reads its own section, named by its command name. The id and the secret are
        // taken from that section as the file gives them.
        const QString section = serviceProfile(service).commandName;
        settings[service].applicationKey = file.value(section, QStringLiteral("client_id"));
        settings[service].applicationSecret = file.value(section, QStringLiteral("client_secret"));
    }
    return settings;
}

} // namespace cloud
