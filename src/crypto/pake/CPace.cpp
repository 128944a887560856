/*
 * Implements the CPace string encodings and one party's run. calculateGenerator hashes the
 * generator string with SHA-512 and maps the result to a curve point. A Party multiplies that
 * generator by its scalar to form its share. finish multiplies the peer's share by the same scalar
 * and hashes the result with sid and the ordered transcript into the ISK. Intermediate secrets
 * (hash input, digest, field elements, K) are wiped once they are used.
 */
#include "CPace.h"

#include "crypto/SecureWipe.h"
#include "crypto/hash/Sha512.h"
#include "crypto/x25519/Elligator2.h"
#include "crypto/x25519/X25519.h"

#include <algorithm>

namespace cryvault::cpace {
namespace {

const std::uint8_t Dsi[] = {'C', 'P', 'a', 'c', 'e', '2', '5', '5'};
const std::uint8_t DsiIsk[] = {'C', 'P', 'a', 'c', 'e', '2', '5', '5', '_', 'I', 'S', 'K'};
// This is the block the padding in generatorString fills, so the PRS part of the hash input ends
// on a block boundary.
constexpr std::size_t HashBlockBytes = 128; // SHA-512's s_in_bytes

void append(Bytes& out, std::span<const std::uint8_t> data)
{
    out.insert(out.end(), data.begin(), data.end());
}

// LEB128 writes 7 bits per byte, low bits first, and the top bit marks that more bytes follow. For
// example, 300 is written as 0xAC 0x02. A length of 0 still gives one byte.
void appendLength(Bytes& out, std::size_t length)
{
    do {
        std::uint8_t byte = static_cast<std::uint8_t>(length & 0x7F);
        length >>= 7;
        if (length != 0)
            byte |= 0x80;
        out.push_back(byte);
    } while (length != 0);
}

// This matches the byte count appendLength writes; 300, for example, needs 2 bytes.
std::size_t lengthFieldBytes(std::size_t length)
{
    std::size_t bytes = 1;
    while (length >= 0x80) {
        length >>= 7;
        ++bytes;
    }
    return bytes;
}

void wipe(Bytes& bytes)
{
    secureWipe(bytes.data(), bytes.size());
}

} // namespace

Bytes prependLength(std::span<const std::uint8_t> data)
{
    Bytes out;
    appendLength(out, data.size());
    append(out, data);
    return out;
}

Bytes lvCat(std::initializer_list<std::span<const std::uint8_t>> fields)
{
    Bytes out;
    for (const auto field : fields) {
        appendLength(out, field.size());
        append(out, field);
    }
    return out;
}

Bytes transcriptIr(std::span<const std::uint8_t> ya, std::span<const std::uint8_t> adA,
                   std::span<const std::uint8_t> yb, std::span<const std::uint8_t> adB)
{
    // Both lv_cat calls run separately and are then concatenated, so each (share, AD) pair keeps
    // its own length fields.
    Bytes out = lvCat({ya, adA});
    append(out, lvCat({yb, adB}));
    return out;
}

Bytes generatorString(std::span<const std::uint8_t> prs, std::span<const std::uint8_t> ci,
                      std::span<const std::uint8_t> sid)
{
    // The leading 1 is the length byte of the padding field itself. For an 8-byte PRS, used =
    // 1+1+8+1+8 = 19, so the padding is 109 bytes, and the DSI, PRS and padding fields take
    // exactly 128 bytes. When used reaches 128, the padding is empty.
    const std::size_t used = 1 + lengthFieldBytes(prs.size()) + prs.size() + lengthFieldBytes(sizeof Dsi) + sizeof Dsi;
    const Bytes padding(HashBlockBytes > used ? HashBlockBytes - used : 0, 0);
    return lvCat({Dsi, prs, padding, ci, sid});
}

Share calculateGenerator(std::span<const std::uint8_t> prs, std::span<const std::uint8_t> ci,
                         std::span<const std::uint8_t> sid)
{
    Bytes text = generatorString(prs, ci, sid);
    Sha512 hash;
    hash.update(text);
    std::array<std::uint8_t, 64> digest{};
    hash.final(digest);
    wipe(text);
    // decodeUCoordinate(hash[0..32], 255): bit 255 dropped.
    x25519::Fe u = x25519::feFromBytes(digest.data());
    secureWipe(digest.data(), digest.size());
    x25519::CurvePoint point = x25519::mapToCurveElligator2(u);
    Share generator{};
    x25519::feToBytes(generator.data(), point.u);
    x25519::feWipe(u);
    x25519::feWipe(point.u);
    x25519::feWipe(point.v);
    return generator;
}

Party::Party(Role role, std::span<const std::uint8_t> prs, std::span<const std::uint8_t> ci,
             std::span<const std::uint8_t> sid, std::span<const std::uint8_t> ownAd,
             std::span<const std::uint8_t, ScalarBytes> scalar)
    : m_role(role),
      m_sid(sid.begin(), sid.end()),
      m_ownAd(ownAd.begin(), ownAd.end())
{
    std::copy(scalar.begin(), scalar.end(), m_scalar.begin());
    // The generator depends on the PRS, so it is wiped right after this party's share is formed
    // from it.
    Share generator = calculateGenerator(prs, ci, sid);
    x25519::scalarMult(m_share.data(), m_scalar.data(), generator.data());
    secureWipe(generator.data(), generator.size());
}

Party::~Party()
{
    secureWipe(m_scalar.data(), m_scalar.size());
    secureWipe(m_isk.data(), m_isk.size());
}

bool Party::finish(std::span<const std::uint8_t> peerShare, std::span<const std::uint8_t> peerAd)
{
    if (peerShare.size() != ShareBytes)
        return false;
    std::array<std::uint8_t, x25519::PointBytes> k{};
    // A false result here means no ISK is derived; m_isk stays all zero.
    if (!x25519::scalarMult(k.data(), m_scalar.data(), peerShare.data()))
        return false;
    const bool initiator = m_role == Role::Initiator;
    Bytes input = lvCat({DsiIsk, m_sid, k});
    // The initiator's share and AD always come first, whichever side is computing, so both parties
    // hash the same bytes and get the same ISK.
    const Bytes transcript = initiator ? transcriptIr(m_share, m_ownAd, peerShare, peerAd)
                                       : transcriptIr(peerShare, peerAd, m_share, m_ownAd);
    append(input, transcript);
    Sha512 hash;
    hash.update(input);
    hash.final(m_isk);
    wipe(input);
    secureWipe(k.data(), k.size());
    return true;
}

} // namespace cryvault::cpace
