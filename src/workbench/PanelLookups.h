#pragma once

#include <QString>

// Turn a setting stored as text (history records, encryption information
// texts) back into a selector position of the named algorithm's panel: the
// first entry equal to the text (case-sensitive, untrimmed), or -1 when none
// is or the algorithm name is unknown. Callers assign the result unchanged,
// so -1 leaves the selector without a selection.
int FindModeIndex(const QString& text, const QString& algorithm);
int FindFormatIndex(const QString& text, const QString& algorithm);
// RSA key lengths are stored as the bare number ("3072"), so only the first
// four characters of the RSA entries take part in the comparison.
int FindKeyLengthIndex(const QString& text, const QString& algorithm);
