#pragma once

#include "crypto/Convert.h"
#include "crypto/aes/AesEncryption.h"
#include "crypto/aes/AesGcm.h"
#include "crypto/rsa/RSAEncSign.h"
#include "crypto/salsa/SalsaEncryption.h"
#include "crypto/sha3/SHA3Hash.h"
#include "crypto/speck/SPECKEncryption.h"

// The main window's engines, one of each kind, and its converter. Their
// settings are rewritten from the panels right before every operation.
struct EngineSet {
    EngineSet();

    cryvault::TAESEncryption AESEncryption1;
    cryvault::TAESGCM AESGCM1;
    cryvault::TSPECKEncryption SPECKEncryption1;
    cryvault::TSalsaEncryption SalsaEncryption1;
    cryvault::TSHA3Hash SHA3Hash1;
    cryvault::TRSAEncSign RSAEncSign1;
    cryvault::TConvert Convert1;

    // A package action has put a package key into the AES engines and holds
    // it there: until it lets go, a panel's own key does not replace it.
    bool packageKeyHeld = false;
};
