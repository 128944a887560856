/*
 * Sets the application-wide style sheet from a style file or a built-in look, and records the
 * user's choice in the working state and the store. Any failure before setStyleSheet returns false
 * and leaves the current sheet in place.
 */
#include "StyleApplier.h"

#include "OptionsStore.h"
#include "StyleCatalogue.h"

#include "core/ResourcePaths.h"
#include "core/WorkingState.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace StyleApplier {

namespace {
// Larger than any sheet we ship by far; a bigger file is not a style.
constexpr qint64 MaximumSheetBytes = 1 << 20;
} // namespace

bool applyStyleFile(int index, const QString& folder)
{
    const QString path = StyleCatalogue::styleFilePath(folder, index);
    if (path.isEmpty() || !qApp)
        return false;
    QFile file(path);
    // The size is checked before reading, so an oversized file is never loaded.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaximumSheetBytes)
        return false;
    const QByteArray bytes = file.readAll();
    // An empty or failed read is refused rather than blanking the look.
    if (bytes.isEmpty() || file.error() != QFileDevice::NoError)
        return false;
    qApp->setStyleSheet(QString::fromUtf8(bytes));
    return true;
}

bool applyBuiltIn(int index)
{
    const QString sheet = StyleCatalogue::builtInSheet(index);
    if (sheet.isEmpty() || !qApp)
        return false;
    qApp->setStyleSheet(sheet);
    return true;
}

void applyAtStart(const WorkingState& state)
{
    // Until a choice is stored, the desktop palette picks the Dark or Light file.
    const int index =
        state.STYLE_CHOSEN ? state.STYLE_INDEX : StyleCatalogue::desktopSchemeIndex(QApplication::palette());
    applyStyleFile(index, state.STYLE_PATH);
}

void remember(WorkingState& state, OptionsStore& store, int index)
{
    state.STYLE_INDEX = index;
    state.STYLE_CHOSEN = true;
    store.storeStyleIndex(state);
}

QString styleFolder(const QString& startFolderStyles)
{
    if (QFileInfo(startFolderStyles).isDir())
        return startFolderStyles;
    const QString installed = ResourcePaths::locate(QStringLiteral("Styles"));
    // The installed path gets a trailing slash; when none is found, the start folder is returned
    // as given.
    return installed.isEmpty() ? startFolderStyles : installed + QLatin1Char('/');
}

} // namespace StyleApplier
