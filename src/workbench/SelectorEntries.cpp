/*
 * Supplies the fixed entry lists that the panels' selectors are filled from, per algorithm. Panels
 * later read back positions or entry texts, so the order of each list fixes what a position means.
 */
#include "SelectorEntries.h"

namespace SelectorEntries {

QStringList modes(Algorithm algorithm)
{
    // Each enumerator returns from inside the switch; the empty list after it is reached only for
    // a value outside them.
    switch (algorithm) {
    case Algorithm::AES:
    case Algorithm::AESGCM: return {"ECB", "CBC", "OFB", "CTR"};
    case Algorithm::SPECK: return {"ECB", "CBC", "OFB"};
    case Algorithm::Salsa: return {"CBC", "CTR", "ECB", "OFB"};
    case Algorithm::RSA: return {"OAEP/PSS", "v1.5"};
    case Algorithm::SHA3: return {"Classical", "Extended"};
    }
    return {};
}

QStringList formats(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::AES:
    case Algorithm::AESGCM: return {"base32", "base64", "base64Url", "hexa"};
    case Algorithm::SPECK: return {"hexa", "base32", "base64", "base64url", ""};
    case Algorithm::Salsa: return {"hexa", "base32", "base64", "base64Url", ""};
    case Algorithm::RSA: return {"hexa", "base64", "base64url", "base32"};
    case Algorithm::SHA3: return {"hexa", "base64", "base64Url", "base32"};
    }
    return {};
}

QStringList keyLengths(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::AES:
    case Algorithm::AESGCM: return {"128", "192", "256"};
    case Algorithm::SPECK:
        // SpeckPanel passes the chosen position to key generation and records the position rather
        // than the text, so these ten pairs must keep their order.
        return {"(16, 4)", "(24, 3)", "(24, 4)", "(32, 3)", "(32, 4)",
                "(48, 2)", "(48, 3)", "(64, 2)", "(64, 3)", "(64, 4)"};
    case Algorithm::Salsa: return {"128", "256"};
    case Algorithm::RSA: return {"2048 bits", "3072 bits", "4096 bits"};
    case Algorithm::SHA3: return {"224 bits", "256 bits", "384 bits", "512 bits"};
    }
    return {};
}

QStringList shakeSizes()
{
    return {"256", "512"};
}

} // namespace SelectorEntries
