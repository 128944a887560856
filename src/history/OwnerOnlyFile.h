#pragma once

#include <QByteArray>
#include <QString>

// Files that hold secrets are created readable and writable by their owner
// only, from the first byte on (no window in which another user could open
// them).
namespace OwnerOnlyFile {

// Creates an empty file with owner-only permissions; false when it exists
// already or cannot be made.
bool createEmpty(const QString& path);
// Takes group's and others' access away from an existing file; true when it
// had any and now has none. A missing file, or one already its owner's
// alone, gives false.
bool narrow(const QString& path);
// Writes the file whole, through a temporary file beside it that is renamed
// over the target on success; an existing file is left as it was on failure.
bool writeWhole(const QString& path, const QByteArray& content);

} // namespace OwnerOnlyFile
