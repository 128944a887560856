#pragma once

#include "Algorithm.h"

#include <QChar>
#include <QString>

// The 1-based position of the last occurrence of c in text, or -1 when it
// does not occur (also for an empty text). Paths are split with it at their
// last separator or extension dot.
int InStrRev(const QString& text, QChar c);

// The object name of the file field a file clicked in the selected-files list
// goes into on the panel of algorithm: the field of the pair the user last
// entered, by the panel's file-field flags (plain, encrypted). Null when the
// panel has no file field or none of its pair was entered yet.
const char* fileFieldFor(Algorithm algorithm, bool plainEntered, bool encryptedEntered);

// The object name of the field a file to be encrypted or hashed goes into
// on the panel of algorithm; null for RSA, whose file field names a file to
// save into.
const char* plainFileFieldFor(Algorithm algorithm);

// How many entries the selected-files list shows on a page of pageHeight
// pixels whose rows are rowHeight high: three at the default window size;
// of every pixel the page grows beyond it, half goes to the list.
int selectedFilesRows(int pageHeight, int rowHeight);
