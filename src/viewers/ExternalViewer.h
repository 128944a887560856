#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens a file with the desktop's program for its type, for users who chose
// "Use External Media Viewer". A failure is not reported: the desktop shows
// its own message when it has no program for the file.
namespace ExternalViewer {

using Opener = std::function<bool(const QUrl&)>;

bool open(const QString& path);
// Tests replace the desktop; an empty opener restores it.
void setOpener(Opener opener);

} // namespace ExternalViewer
