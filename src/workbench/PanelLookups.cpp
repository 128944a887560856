/*
 * Maps stored setting texts to selector positions. Each lookup is a linear scan over the entries
 * SelectorEntries gives for the named algorithm.
 */
#include "PanelLookups.h"

#include "SelectorEntries.h"

namespace {

constexpr int NotFound = -1;
constexpr int StoredRsaKeyLengthChars = 4;

int positionOf(const QString& text, const QStringList& entries, qsizetype comparedChars = -1)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // With a count, an entry longer than the text matches on its prefix alone, and the first
        // such entry in order wins.
        const QString entry = comparedChars < 0 ? entries[i] : entries[i].left(comparedChars);
        if (entry == text)
            return static_cast<int>(i);
    }
    return NotFound;
}

} // namespace

int FindModeIndex(const QString& text, const QString& algorithm)
{
    const auto named = algorithmNamed(algorithm);
    return named ? positionOf(text, SelectorEntries::modes(*named)) : NotFound;
}

int FindFormatIndex(const QString& text, const QString& algorithm)
{
    const auto named = algorithmNamed(algorithm);
    return named ? positionOf(text, SelectorEntries::formats(*named)) : NotFound;
}

int FindKeyLengthIndex(const QString& text, const QString& algorithm)
{
    const auto named = algorithmNamed(algorithm);
    if (!named)
        return NotFound;
    // The other algorithms pass -1, which compares whole entries.
    const qsizetype compared = *named == Algorithm::RSA ? StoredRsaKeyLengthChars : -1;
    return positionOf(text, SelectorEntries::keyLengths(*named), compared);
}
