#pragma once

#include <QString>

class QWidget;

// What a file action asks before it would replace an existing file the user
// did not name for it: replace that file, keep both (the new file takes a
// free name beside it), or do nothing. Asked through the dialog service.
namespace ExistingFileQuestion {

enum class Answer { Replace, KeepBoth, Cancel };

// existing: the file that would be replaced; keptAs: where "Keep both"
// writes instead. forTheBatch: the answer is kept for the other files of a
// batch, and the question says so.
Answer ask(QWidget* parent, const QString& existing, const QString& keptAs, bool forTheBatch = false);

} // namespace ExistingFileQuestion
