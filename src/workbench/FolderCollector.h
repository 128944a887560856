#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the walk of one folder found: its files, those of its subfolders
// included, and what it left out.
struct FolderListing {
    QString folder;    // the folder as given, cleaned and made absolute
    QStringList files; // under folder, ordered by their path below it
    // Hidden files left out; a hidden folder counts as one, whatever it holds.
    int hiddenLeftOut = 0;
    // Links that lead out of the folder or nowhere.
    int linksLeftOut = 0;
    // Folders that could not be read.
    int unreadable = 0;
};

// The walk that turns a folder into the files that join the selected-files
// list. Plain rules without a screen; the list runs the walk off the
// window's thread.
namespace FolderCollector {

// Above this many files the user is asked before they join the list.
constexpr int QuestionAbove = 1000;
constexpr bool asksBeforeAdding(qsizetype files)
{
    return files > QuestionAbove;
}

struct Options {
    bool includeHidden = false;
};

// Lists the regular files under folder, recursively. Links are never
// followed: a link to something inside the folder names a file the walk
// reaches by its own path, so that file is listed once and no link can
// make the walk go round in circles; a link that leads out of the folder
// (or nowhere) is left out and counted. Hidden files, and all that hidden
// folders hold, join only when options say so. Anything else that is not a
// regular file (a FIFO, a socket, a device) is passed over: reading it
// could wait forever.
//
// checkpoint is called before each entry; it stops the walk by throwing.
FolderListing collect(const QString& folder, const Options& options, const std::function<void()>& checkpoint = {});

} // namespace FolderCollector
