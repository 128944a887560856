/*
 * Turns VersionNumber into dotted text, one decimal field per byte, most significant first.
 */
#include "CryptBase.h"

namespace cryvault {

std::string TCryptBase::Version()
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!text.empty())
            text += '.';
        text += std::to_string((VersionNumber >> shift) & 0xFF);
    }
    return text;
}

} // namespace cryvault
