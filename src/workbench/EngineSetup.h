#pragma once

#include "PanelSettings.h"

#include "crypto/Convert.h"
#include "crypto/aes/AesEncryption.h"
#include "crypto/aes/AesGcm.h"
#include "crypto/rsa/RSAEncSign.h"
#include "crypto/salsa/SalsaEncryption.h"
#include "crypto/sha3/SHA3Hash.h"
#include "crypto/speck/SPECKEncryption.h"

// Copy a panel's settings into its engine right before an operation. A
// position the tables do not list (including -1, nothing selected) takes the
// last mapping of each table. A key that does not fit the key length makes
// the engine raise its "Keylength incorrect" error; an empty key is ignored
// by the engine, which keeps the one it had. IV, padding and text conversion
// are never touched.
namespace EngineSetup {

// keepKey: the Zip action has put a package key into the engine and holds it
// there while it makes the package.
void SetAESEngine(const AesPanelSettings& panel, bool keepKey, cryvault::TAESEncryption& engine);
// Also points the converter at the panel's format, for splitting the tag text.
void SetAESGCMEngine(const AesPanelSettings& panel, bool keepKey, cryvault::TAESGCM& engine,
                     cryvault::TConvert& convert);
// The GCM decryption's own set-up: always the panel's key, converter untouched.
void SetAESGCMEngineForDecryption(const AesPanelSettings& panel, cryvault::TAESGCM& engine);
void SetSPECKEngine(const SpeckPanelSettings& panel, cryvault::TSPECKEncryption& engine);
void SetSalsaEngine(const SalsaPanelSettings& panel, cryvault::TSalsaEncryption& engine);
// Key size and encoding only; the RSA actions set the keys and paddings.
// The converter follows the format, for the key fields' conversions.
void SetRSAEngine(const RsaPanelSettings& panel, cryvault::TRSAEncSign& engine, cryvault::TConvert& convert);
// Raises an error when the byte count of an "Extended" hash is not a whole
// number of bytes that fits the engine.
void SetSHA3Engine(const Sha3PanelSettings& panel, cryvault::TSHA3Hash& engine);

} // namespace EngineSetup
