#pragma once

#include <QString>

struct WorkingState;
class OptionsStore;

// Puts a look in force for every window of the application at once (one
// application-wide style sheet), and remembers the user's choice.
namespace StyleApplier {

// Loads style file index from folder as the application's style sheet.
// An index outside the list, a missing or unreadable file leaves the look
// as it is and reports nothing; returns whether the look changed.
bool applyStyleFile(int index, const QString& folder);

// Built-in style index (0 to 8); other indexes do nothing.
bool applyBuiltIn(int index);

// The look at start-up: the stored index through the style files, or, while
// the user has chosen none, the file matching the desktop's light or dark
// scheme.
void applyAtStart(const WorkingState& state);

// A choice from either list: the index is taken and stored even when the
// look could not be changed (no Styles folder). A store that cannot be
// written throws OptionsStore::Error after the index is taken.
void remember(WorkingState& state, OptionsStore& store, int index);

// The folder of style files: the start folder's "Styles" when the user keeps
// one there, otherwise the one installed with the application.
QString styleFolder(const QString& startFolderStyles);

} // namespace StyleApplier
