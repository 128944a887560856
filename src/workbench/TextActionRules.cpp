/*
 * Holds the text panels' rules that need no window: a key of only blanks counts as empty, and GCM
 * text splits at a fixed tag length and rejoins by plain concatenation.
 */
#include "TextActionRules.h"

namespace {
constexpr std::size_t GcmTagBytes = 16;
} // namespace

namespace TextActionRules {

bool keyEntered(const QString& keyField)
{
    return !keyField.trimmed().isEmpty();
}

int tagTextLength(const cryvault::TConvert& convert)
{
    // OutputFormatLength counts a terminator.
    return static_cast<int>(convert.OutputFormatLength(GcmTagBytes)) - 1;
}

GcmTextParts splitGcmText(const QString& engineText, int tagChars)
{
    // A text shorter than tagChars goes wholly into the tag part, and the rest is left empty.
    return {engineText.left(tagChars), engineText.mid(tagChars)};
}

QString joinGcmText(const QString& tag, const QString& text)
{
    return tag + text;
}

} // namespace TextActionRules
