#pragma once

#include <array>
#include <cstdint>

// The AES S-boxes and the round tables of the portable implementation,
// computed at compile time from the field arithmetic of FIPS 197.
namespace cryvault::aes::tables {

constexpr std::uint8_t xtime(std::uint8_t x)
{
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

constexpr std::uint8_t mul(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

// Inverses through powers of the generator 3: a few thousand evaluation steps,
// well inside every compiler's constexpr limit (a search over all products
// takes millions, which clang refuses by default).
constexpr std::array<std::uint8_t, 256> makeSbox()
{
    std::array<std::uint8_t, 255> power{};
    std::array<int, 256> logarithm{};
    std::uint8_t p = 1;
    for (int i = 0; i < 255; ++i) {
        power[static_cast<std::size_t>(i)] = p;
        logarithm[p] = i;
        p = static_cast<std::uint8_t>(p ^ xtime(p)); // p * 3
    }
    std::array<std::uint8_t, 256> box{};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t inverse =
            x == 0 ? 0 : power[static_cast<std::size_t>((255 - logarithm[static_cast<std::size_t>(x)]) % 255)];
        std::uint8_t s = inverse;
        for (int shift = 1; shift <= 4; ++shift)
            s ^= static_cast<std::uint8_t>((inverse << shift) | (inverse >> (8 - shift)));
        box[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(s ^ 0x63);
    }
    return box;
}

constexpr std::array<std::uint8_t, 256> Sbox = makeSbox();

constexpr std::array<std::uint8_t, 256> makeInverseSbox()
{
    std::array<std::uint8_t, 256> box{};
    for (int x = 0; x < 256; ++x)
        box[Sbox[static_cast<std::size_t>(x)]] = static_cast<std::uint8_t>(x);
    return box;
}

constexpr std::array<std::uint8_t, 256> InverseSbox = makeInverseSbox();

constexpr std::uint32_t word(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) | d;
}

constexpr std::uint32_t rotr(std::uint32_t x, int n)
{
    return n == 0 ? x : (x >> n) | (x << (32 - n));
}

// Te[r][x]: SubBytes and MixColumns of byte x in row r, rotated into place.
constexpr std::array<std::array<std::uint32_t, 256>, 4> makeEncryptTables()
{
    std::array<std::array<std::uint32_t, 256>, 4> t{};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = Sbox[static_cast<std::size_t>(x)];
        const std::uint32_t w = word(mul(s, 2), s, s, mul(s, 3));
        for (int r = 0; r < 4; ++r)
            t[static_cast<std::size_t>(r)][static_cast<std::size_t>(x)] = rotr(w, 8 * r);
    }
    return t;
}

constexpr std::array<std::array<std::uint32_t, 256>, 4> makeDecryptTables()
{
    std::array<std::array<std::uint32_t, 256>, 4> t{};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = InverseSbox[static_cast<std::size_t>(x)];
        const std::uint32_t w = word(mul(s, 14), mul(s, 9), mul(s, 13), mul(s, 11));
        for (int r = 0; r < 4; ++r)
            t[static_cast<std::size_t>(r)][static_cast<std::size_t>(x)] = rotr(w, 8 * r);
    }
    return t;
}

inline constexpr auto Te = makeEncryptTables();
inline constexpr auto Td = makeDecryptTables();

} // namespace cryvault::aes::tables
