#include "EngineSet.h"

namespace {
constexpr int InitialGcmTagBits = 16; // replaced by every set-up before use
constexpr int InitialGcmIVLength = 0;
constexpr int InitialPssSaltLength = 0; // the engine's default salt length
} // namespace

EngineSet::EngineSet()
{
    AESEncryption1.setKeyLength(cryvault::TAESKeyLength::kl192);
    AESGCM1.setTagSizeBits(InitialGcmTagBits);
    AESGCM1.setIVLength(InitialGcmIVLength);
    RSAEncSign1.setPssSaltLen(InitialPssSaltLength);
}
