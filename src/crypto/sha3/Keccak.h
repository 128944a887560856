#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace cryvault::keccak {

constexpr std::size_t StateBytes = 200;

// Keccak-f[1600] on 25 lanes (lane x + 5y). Runs on AVX-512 or the BMI build
// (andn and rorx shorten every round) on x86, on the SHA-3 instructions on
// ARM, else the portable build; all give the same state.
void permute(std::uint64_t state[25]);
void permutePortable(std::uint64_t state[25]);
namespace armv8 {
// On ARMv8.2's SHA-3 instructions; only where the processor has them.
void permuteSha3(std::uint64_t state[25]);
} // namespace armv8

// Which build permute() runs now: "avx512", "bmi2", "armv8-sha3" or "portable".
const char* provider();

// A Keccak[c] sponge with a rate of whole bytes: absorb any pieces, finish with
// the domain suffix, then squeeze any number of bytes in any pieces.
class Sponge {
public:
    explicit Sponge(std::size_t rateBytes)
        : m_rate(rateBytes)
    {
    }
    ~Sponge();
    Sponge(const Sponge&) = default;
    Sponge& operator=(const Sponge&) = default;

    std::size_t rate() const noexcept { return m_rate; }

    void absorb(std::span<const std::uint8_t> data);
    // XORs the suffix (with its first padding bit) at the absorbing position and
    // 0x80 into the last byte of the rate, then permutes.
    void finish(std::uint8_t suffix);
    void squeeze(std::span<std::uint8_t> out);
    void reset();

private:
    void xorByte(std::size_t index, std::uint8_t value) noexcept;
    std::uint8_t byteAt(std::size_t index) const noexcept;

    std::uint64_t m_state[25] = {};
    std::size_t m_rate;
    std::size_t m_position = 0; // absorbing or squeezing position within the rate
};

} // namespace cryvault::keccak
