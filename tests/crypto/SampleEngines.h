// Engines set up with fixed test keys (and, for AES, a fixed IV), for the
// tests of the file form that only need some engine's output to be whole.
#pragma once

#include "crypto/aes/AesEncryption.h"
#include "crypto/aes/AesGcm.h"
#include "crypto/salsa/SalsaEncryption.h"
#include "crypto/speck/SPECKEncryption.h"

namespace sample {

inline cryvault::TAESEncryption aes()
{
    cryvault::TAESEncryption e;
    e.setKey(u"0123456789abcdef");
    e.setIVMode(cryvault::TIVMode::userdefined);
    e.setIV(u"fedcba9876543210");
    return e;
}

inline cryvault::TAESGCM gcm()
{
    cryvault::TAESGCM e;
    e.setKey(u"0123456789abcdef");
    return e;
}

inline cryvault::TSPECKEncryption speck()
{
    cryvault::TSPECKEncryption e;
    e.setKey(u"0123456789abcdef");
    return e;
}

inline cryvault::TSalsaEncryption salsa()
{
    cryvault::TSalsaEncryption e;
    e.setKey(u"0123456789abcdef");
    return e;
}

} // namespace sample
