#include "SelectedFilesRules.h"

#include <algorithm>

namespace {

constexpr int LeastRows = 3;
// The Encrypt tab's height at the default window size (427 x 524): up to
// it, the memos below the list need every pixel.
constexpr int DefaultPageHeight = 470;

} // namespace

int selectedFilesRows(int pageHeight, int rowHeight)
{
    if (rowHeight <= 0)
        return LeastRows;
    const int extra = std::max(0, pageHeight - DefaultPageHeight);
    return LeastRows + extra / (2 * rowHeight);
}

int InStrRev(const QString& text, QChar c)
{
    const qsizetype at = text.lastIndexOf(c);
    return at < 0 ? -1 : static_cast<int>(at) + 1;
}

const char* plainFileFieldFor(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::AES: return "AEEdit1";
    case Algorithm::AESGCM: return "AEGEdit1";
    case Algorithm::SPECK: return "SPKEdit1";
    case Algorithm::Salsa: return "SALEdit1";
    case Algorithm::SHA3: return "SHAEdit1";
    case Algorithm::RSA: return nullptr;
    }
    return nullptr;
}

const char* fileFieldFor(Algorithm algorithm, bool plainEntered, bool encryptedEntered)
{
    struct Pair {
        const char* plain;
        const char* encrypted;
    };
    Pair pair{};
    switch (algorithm) {
    case Algorithm::AES: pair = {"AEEdit1", "AEEdit2"}; break;
    case Algorithm::AESGCM: pair = {"AEGEdit1", "AEGEdit2"}; break;
    case Algorithm::SPECK: pair = {"SPKEdit1", "SPKEdit2"}; break;
    case Algorithm::Salsa: pair = {"SALEdit1", "SALEdit2"}; break;
    case Algorithm::RSA:
    case Algorithm::SHA3: return nullptr;
    }
    // Entering a field clears its partner's flag, so at most one is set.
    if (encryptedEntered)
        return pair.encrypted;
    if (plainEntered)
        return pair.plain;
    return nullptr;
}
