#pragma once

#include <QByteArray>
#include <QStringList>

// The stored (and sent) form of an encryption information text and of the
// package key file: each line followed by CR LF. Windows-1252 without a
// byte-order mark when every character has a place in it, which is what
// older copies read; otherwise UTF-8 behind a byte-order mark, so a Unicode
// key survives. A line break inside a line (a key with CR or LF in it)
// cannot be carried as itself without shifting every later line, so it
// forces the UTF-8 form and travels as the control pictures U+240D / U+240A.
namespace InfoTextForm {

QByteArray encode(const QStringList& lines);

// A byte-order mark (UTF-8 or UTF-16) selects the encoding, else Windows-1252;
// lines end at CR LF, CR or LF. A final line break adds no empty line.
QStringList decode(const QByteArray& bytes);

// The lines of a memo as the writers count them: none for an empty memo.
QStringList memoLines(const QString& memoText);

} // namespace InfoTextForm
