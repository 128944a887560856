#pragma once

#include <QByteArray>
#include <QString>

struct FileKindFlags;

// How the Share tab's Send hands a chosen file to the peer. A picture goes
// as a picture; a plain text as the lines its preview shows; everything else
// (documents, word-processor files, binaries that only carry a text
// extension) as the file itself, byte for byte under its own name, since a
// line-by-line copy would destroy it.
namespace ShareSendRules {

enum class Kind { Picture, Text, File };

// Whether bytes read as plain text: no NUL and no control character other
// than tab, line feed, vertical tab, form feed, carriage return and escape.
bool isPlainText(const QByteArray& bytes);

// The kind by extension alone: Text only for the text extensions whose
// files are plain text by nature (never a document or word-processor
// format); the content still has to pass isPlainText.
Kind kindByExtension(const FileKindFlags& kinds, const QString& extension);

// The kind for a file with its content (content is ignored unless the
// extension allows Text).
Kind kindOf(const FileKindFlags& kinds, const QString& extension, const QByteArray& content);

} // namespace ShareSendRules
