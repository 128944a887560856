/*
 * Opens a local file through the opener set with setOpener when there is one, otherwise through
 * the desktop's handler, and returns that call's result.
 */
#include "ExternalViewer.h"

#include <QDesktopServices>

namespace ExternalViewer {

namespace {
Opener& opener()
{
    static Opener installed;
    return installed;
}
} // namespace

bool open(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void setOpener(Opener replacement)
{
    opener() = std::move(replacement);
}

} // namespace ExternalViewer
