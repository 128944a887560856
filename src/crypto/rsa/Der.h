#pragma once

#include "crypto/SecureWipe.h"
#include "crypto/bignum/BigNum.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A small DER reader and writer for the key and certificate structures: only
// single-byte tags and definite lengths, every length checked against what is
// left before anything is read. Nesting is followed by explicit enter()
// calls, never by recursion over the input, and stops at MaxDepth.
namespace cryvault::der {

using Bytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

namespace Tag {
constexpr std::uint8_t Integer = 0x02;
constexpr std::uint8_t BitString = 0x03;
constexpr std::uint8_t OctetString = 0x04;
constexpr std::uint8_t Null = 0x05;
constexpr std::uint8_t Oid = 0x06;
constexpr std::uint8_t Sequence = 0x30;
constexpr std::uint8_t Set = 0x31;
constexpr std::uint8_t ContextConstructed0 = 0xA0;
constexpr std::uint8_t ContextConstructed1 = 0xA1;
} // namespace Tag

constexpr int MaxDepth = 16;

// Throws ECryptoPack "Invalid key data: " + what.
[[noreturn]] void fail(const std::string& what);

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data, int depth = 0)
        : m_data(data),
          m_depth(depth)
    {
    }

    bool atEnd() const noexcept { return m_pos == m_data.size(); }
    // The tag of the next element; fails at the end.
    std::uint8_t peekTag() const;
    bool nextIs(std::uint8_t tag) const { return !atEnd() && m_data[m_pos] == tag; }

    // The contents of the next element, which must carry `tag`.
    std::span<const std::uint8_t> read(std::uint8_t tag);
    // The whole encoding (tag, length, contents) of the next element.
    std::span<const std::uint8_t> readElement();
    // A reader over the contents of the next element (a constructed one).
    Reader enter(std::uint8_t tag = Tag::Sequence);
    void skip() { readElement(); }

    // A non-negative INTEGER in its minimal encoding.
    bignum::BigNum readInteger();
    // A non-negative INTEGER of at most `max`.
    std::uint64_t readSmallInteger(std::uint64_t max);
    std::span<const std::uint8_t> readOctetString() { return read(Tag::OctetString); }
    // A BIT STRING with no unused bits, without its unused-bits byte.
    std::span<const std::uint8_t> readBitString();
    std::span<const std::uint8_t> readOid() { return read(Tag::Oid); }
    void readNull();

    // Fails unless every byte was read.
    void expectEnd() const;

private:
    struct Header {
        std::uint8_t tag;
        std::size_t headerLength;
        std::size_t length;
    };
    Header header() const;

    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
    int m_depth;
};

// Builds an encoding element by element; nested structures are built in a
// Writer of their own and added with constructed().
class Writer {
public:
    void integer(const bignum::BigNum& value);
    void smallInteger(std::uint64_t value);
    void octetString(std::span<const std::uint8_t> contents) { element(Tag::OctetString, contents); }
    void bitString(std::span<const std::uint8_t> contents);
    void oid(std::span<const std::uint8_t> encoded) { element(Tag::Oid, encoded); }
    void null() { element(Tag::Null, {}); }
    void constructed(std::uint8_t tag, const Writer& inner) { element(tag, inner.m_bytes); }
    void element(std::uint8_t tag, std::span<const std::uint8_t> contents);

    const Bytes& bytes() const noexcept { return m_bytes; }
    Bytes take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

// One SEQUENCE around the writer's elements.
Bytes sequence(const Writer& inner);

} // namespace cryvault::der
