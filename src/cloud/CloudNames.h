#pragma once

#include <QString>

namespace cloud {

// Names that come back from a service are the service's text, not paths of
// this machine. Before one names a local file it is reduced to its last
// part after any "\", "/" or ":" (the separators of the systems the files may
// come from); what is left must be a usable name, else the result is empty.
QString plainFileName(const QString& serviceName);

// The local file for an item saved into folder, or empty when the item's
// name reduces to nothing usable.
QString localPathFor(const QString& folder, const QString& serviceName);

// A remote path in the form the clients use: "/"-separated, without leading
// or trailing "/"; the account's top is the empty path.
QString normalisedRemotePath(const QString& path);

// folder + "/" + name, where an empty folder is the account's top.
QString joinRemotePath(const QString& folder, const QString& name);

} // namespace cloud
