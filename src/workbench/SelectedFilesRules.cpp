#include "SelectedFilesRules.h"

#include "core/WorkingState.h"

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

const char* fileFieldFor(Algorithm algorithm, const WorkingState& state)
{
    struct Pair {
        bool first;
        bool second;
        const char* firstField;
        const char* secondField;
    };
    Pair pair{};
    switch (algorithm) {
    case Algorithm::AES:
        pair = {state.AEEDIT1_FLG, state.AEEDIT2_FLG, "AEEdit1", "AEEdit2"};
        break;
    case Algorithm::AESGCM:
        pair = {state.AEGEDIT1_FLG, state.AEGEDIT2_FLG, "AEGEdit1", "AEGEdit2"};
        break;
    case Algorithm::SPECK:
        pair = {state.SPKEDIT1_FLG, state.SPKEDIT2_FLG, "SPKEdit1", "SPKEdit2"};
        break;
    case Algorithm::Salsa:
        pair = {state.SALEDIT1_FLG, state.SALEDIT2_FLG, "SALEdit1", "SALEdit2"};
        break;
    case Algorithm::RSA:
    case Algorithm::SHA3:
        return nullptr;
    }
    // Entering a field clears its partner's flag, so at most one is set.
    if (pair.second)
        return pair.secondField;
    if (pair.first)
        return pair.firstField;
    return nullptr;
}
