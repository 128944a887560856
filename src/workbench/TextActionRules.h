#pragma once

#include "crypto/Convert.h"

#include <QString>

// Rules of the panels' text actions that need no window.
namespace TextActionRules {

// The key check: a key field holding nothing but blanks counts as empty.
bool keyEntered(const QString& keyField);

// The AES GCM panel shows the engine's text in two memos: the first
// tagTextLength characters in the tag memo, the rest in the text memo.
// Decryption joins them again, so any text survives the round trip.
int tagTextLength(const cryvault::TConvert& convert);

struct GcmTextParts {
    QString tag;
    QString text;
};
GcmTextParts splitGcmText(const QString& engineText, int tagChars);
QString joinGcmText(const QString& tag, const QString& text);

} // namespace TextActionRules
