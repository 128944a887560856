/*
 * Maps each service to a fixed profile, and looks services up by their command name.
 */
#include "cloud/CloudServices.h"

namespace cloud {

const ServiceProfile& serviceProfile(CloudService service)
{
    // Function-local statics are built once on the first call and then shared by reference, so
    // callers may keep the returned reference.
    static const ServiceProfile box{CloudService::Box, "Box", "box", "boxnetdrive.ini", "box", {}};
    static const ServiceProfile dropbox{CloudService::Dropbox, "Dropbox", "dropbox", "dropbox.ini", "dropbox", {}};
    static const ServiceProfile drive{CloudService::GoogleDrive,      "GDrive", "gdrive", "gdrive.ini", "drive",
                                      {{"scope", "drive,drive.file"}}};
    static const ServiceProfile oneDrive{CloudService::OneDrive, "OneDrive", "onedrive",
                                         "skydrive.ini",         "onedrive", {}};
    switch (service) {
    case CloudService::Box: return box;
    case CloudService::Dropbox: return dropbox;
    case CloudService::GoogleDrive: return drive;
    case CloudService::OneDrive: return oneDrive;
    }
    // Reached only for a value outside the enum.
    return dropbox;
}

const QList<CloudService>& allCloudServices()
{
    static const QList<CloudService> services{CloudService::Box, CloudService::Dropbox, CloudService::GoogleDrive,
                                              CloudService::OneDrive};
    return services;
}

std::optional<CloudService> serviceByCommandName(const QString& name)
{
    // A linear, case-sensitive match against each profile's commandName: "gdrive" gives
    // GoogleDrive, and any other text gives nullopt.
    for (CloudService service : allCloudServices()) {
        if (serviceProfile(service).commandName == name)
            return service;
    }
    return std::nullopt;
}

} // namespace cloud
