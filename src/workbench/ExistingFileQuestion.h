#pragma once

#include <QString>

#include <functional>

class QWidget;

// What a file action asks before it would replace an existing file the user
// did not name for it: replace that file, keep both (the new file takes a
// free name beside it), or do nothing. Tests answer through the hook
// instead of a modal dialog.
namespace ExistingFileQuestion {

enum class Answer { Replace, KeepBoth, Cancel };
using Hook = std::function<Answer(const QString& question)>;

// existing: the file that would be replaced; keptAs: where "Keep both"
// writes instead.
Answer ask(QWidget* parent, const QString& existing, const QString& keptAs);
void setHookForTesting(Hook hook);

} // namespace ExistingFileQuestion
