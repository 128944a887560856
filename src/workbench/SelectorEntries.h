#pragma once

#include "Algorithm.h"

#include <QStringList>

// The entries of the panels' selectors, in the order they are shown. Settings
// are stored and exchanged as an entry's text, so the spelling is part of the
// stored data ("base64Url" on AES, "base64url" on SPECK) and the empty last
// format entry of SPECK and Salsa is kept.
namespace SelectorEntries {

// AECMBMode, AEGCMBMode, SPKCMBMode, SALCMBMode, RSACMBType, SHACMBTYPE.
QStringList modes(Algorithm algorithm);
// AECMBFormt, AEGCMBFormt, SPKCMBFormt, SALCMBFormt, RSACMBFormt, SHACMBFRMT.
QStringList formats(Algorithm algorithm);
// AECMBKeyLen, AEGCMBKeyLen, SPKCMBKeyLen, SALCMBKeyLen, RSACMBKEYLEN, SHACMBLEN.
QStringList keyLengths(Algorithm algorithm);
// SHACMBSIZE: the SHAKE variant.
QStringList shakeSizes();

} // namespace SelectorEntries
