#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace cryvault::cpace {

// CPace, the CFRG's balanced PAKE (draft-irtf-cfrg-cpace), with the cipher
// suite CPACE-X25519-SHA512: both sides derive a generator from the
// password-related string (PRS), the channel identifier (CI) and the session
// id (sid), send their scalar times it, and hash the Diffie-Hellman result
// with the transcript into the intermediate session key (ISK). Each run lets
// a party that does not know the PRS test one guess, and only by taking part.

constexpr std::size_t ScalarBytes = 32;
constexpr std::size_t ShareBytes = 32;
constexpr std::size_t IskBytes = 64;

using Bytes = std::vector<std::uint8_t>;
using Share = std::array<std::uint8_t, ShareBytes>;
using Isk = std::array<std::uint8_t, IskBytes>;

// The draft's string helpers: the length as LEB128 before the bytes, and
// the concatenation of such length-value fields.
Bytes prependLength(std::span<const std::uint8_t> data);
Bytes lvCat(std::initializer_list<std::span<const std::uint8_t>> fields);
// lv_cat(Ya, ADa) || lv_cat(Yb, ADb): the transcript of the
// initiator-responder setting.
Bytes transcriptIr(std::span<const std::uint8_t> ya, std::span<const std::uint8_t> adA,
                   std::span<const std::uint8_t> yb, std::span<const std::uint8_t> adB);

// lv_cat(DSI, PRS, zero padding, CI, sid) with the padding that fills the
// first SHA-512 block; DSI = "CPace255".
Bytes generatorString(std::span<const std::uint8_t> prs, std::span<const std::uint8_t> ci,
                      std::span<const std::uint8_t> sid);
// The first 32 bytes of SHA-512(generator string) decoded as a u-coordinate
// and mapped to the curve with Elligator 2. Secret: it depends on the PRS.
Share calculateGenerator(std::span<const std::uint8_t> prs, std::span<const std::uint8_t> ci,
                         std::span<const std::uint8_t> sid);

// One side of a run. The scalar is sampled by the caller (32 random bytes);
// it, the generator and the ISK are wiped when the party is destroyed.
class Party {
public:
    enum class Role { Initiator, Responder };

    Party(Role role, std::span<const std::uint8_t> prs, std::span<const std::uint8_t> ci,
          std::span<const std::uint8_t> sid, std::span<const std::uint8_t> ownAd,
          std::span<const std::uint8_t, ScalarBytes> scalar);
    ~Party();
    Party(const Party&) = delete;
    Party& operator=(const Party&) = delete;

    // Y: the scalar times the generator, sent to the peer with the own AD.
    const Share& share() const { return m_share; }
    // Takes the peer's share and AD; false (and no key) when the peer's share
    // makes the Diffie-Hellman result the neutral element, which the draft
    // requires to abort on.
    bool finish(std::span<const std::uint8_t> peerShare, std::span<const std::uint8_t> peerAd);
    // ISK = SHA-512(lv_cat("CPace255_ISK", sid, K) || transcript); valid
    // after finish returned true.
    const Isk& isk() const { return m_isk; }

private:
    Role m_role;
    Bytes m_sid;
    Bytes m_ownAd;
    std::array<std::uint8_t, ScalarBytes> m_scalar{};
    Share m_share{};
    Isk m_isk{};
};

} // namespace cryvault::cpace
