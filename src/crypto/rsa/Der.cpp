/*
 * Parses and builds DER. A Reader walks a span by position; each read checks the header (tag,
 * length form, remaining bytes) before returning a subspan of the input, and enter gives a child
 * Reader with its depth raised by one. A Writer appends tag, shortest length and contents to its
 * own buffer, and nested structures are built in a separate Writer and added whole. Every failure
 * throws through fail.
 */
#include "Der.h"

#include "crypto/CryptoError.h"

#include <algorithm>

namespace cryvault::der {

using bignum::BigNum;

void fail(const std::string& what)
{
    throw ECryptoPack("Invalid key data: " + what);
}

std::uint8_t Reader::peekTag() const
{
    if (atEnd())
        fail("an element is missing");
    return m_data[m_pos];
}

Reader::Header Reader::header() const
{
    const std::size_t left = m_data.size() - m_pos;
    if (left < 2)
        fail("the data ends inside an element");
    const std::uint8_t tag = m_data[m_pos];
    // Low five bits all set mark a tag continued in more bytes, which this reader rejects.
    if ((tag & 0x1F) == 0x1F)
        fail("a multi-byte tag");
    const std::uint8_t first = m_data[m_pos + 1];
    std::size_t headerLength = 2;
    std::size_t length = first;
    // Long form: for example, 0x82 0x01 0x00 gives count 2, length 256 and a header of 4 bytes.
    // Capping count at 4 keeps the length within 32 bits.
    if (first & 0x80) {
        const std::size_t count = first & 0x7F;
        if (count == 0)
            fail("an indefinite length");
        if (count > 4)
            fail("an element too long");
        if (left < 2 + count)
            fail("the data ends inside a length");
        length = 0;
        for (std::size_t i = 0; i < count; ++i)
            length = (length << 8) | m_data[m_pos + 2 + i];
        // DER takes the shortest form of every length.
        if (length < 0x80 || m_data[m_pos + 2] == 0)
            fail("a length not in its shortest form");
        headerLength += count;
    }
    // This is written as a subtraction rather than a sum, so it cannot overflow; earlier checks
    // guarantee that left is at least headerLength.
    if (length > left - headerLength)
        fail("the data ends inside an element");
    return {tag, headerLength, length};
}

std::span<const std::uint8_t> Reader::readElement()
{
    const Header h = header();
    // The span covers tag, length and contents, and it points into the input rather than being a
    // copy.
    const auto element = m_data.subspan(m_pos, h.headerLength + h.length);
    m_pos += h.headerLength + h.length;
    return element;
}

std::span<const std::uint8_t> Reader::read(std::uint8_t tag)
{
    const Header h = header();
    if (h.tag != tag)
        fail("an element of an unexpected type");
    const auto contents = m_data.subspan(m_pos + h.headerLength, h.length);
    m_pos += h.headerLength + h.length;
    return contents;
}

Reader Reader::enter(std::uint8_t tag)
{
    // The depth limit holds only because every nested Reader is made here.
    if (m_depth + 1 > MaxDepth)
        fail("structures nested too deeply");
    return Reader(read(tag), m_depth + 1);
}

BigNum Reader::readInteger()
{
    const auto contents = read(Tag::Integer);
    if (contents.empty())
        fail("an empty integer");
    if (contents[0] & 0x80)
        fail("a negative integer");
    // A leading zero byte is allowed only to keep the next byte's top bit clear. For example, 00
    // 80 encodes 128, while 00 7F is rejected.
    if (contents.size() > 1 && contents[0] == 0 && !(contents[1] & 0x80))
        fail("an integer not in its shortest form");
    return BigNum::fromBytesBigEndian(contents);
}

std::uint64_t Reader::readSmallInteger(std::uint64_t max)
{
    const BigNum value = readInteger();
    // The bit-length test runs first, so word(0) holds the whole value when it is compared with
    // max.
    if (value.bitLength() > 64 || value.word(0) > max)
        fail("a number out of range");
    return value.word(0);
}

std::span<const std::uint8_t> Reader::readBitString()
{
    const auto contents = read(Tag::BitString);
    // The first contents byte counts unused bits, and only 0 is accepted.
    if (contents.empty() || contents[0] != 0)
        fail("a bit string with unused bits");
    return contents.subspan(1);
}

void Reader::readNull()
{
    if (!read(Tag::Null).empty())
        fail("a NULL with contents");
}

void Reader::expectEnd() const
{
    if (!atEnd())
        fail("unexpected data after an element");
}

void Writer::element(std::uint8_t tag, std::span<const std::uint8_t> contents)
{
    m_bytes.push_back(tag);
    const std::size_t n = contents.size();
    // Lengths of 128 and up use the long form. For example, 300 gives 0x82 0x01 0x2C, because the
    // bytes are collected low-first into length and then written in reverse.
    if (n < 0x80) {
        m_bytes.push_back(static_cast<std::uint8_t>(n));
    } else {
        std::uint8_t length[sizeof(std::size_t)];
        std::size_t count = 0;
        for (std::size_t v = n; v != 0; v >>= 8)
            length[count++] = static_cast<std::uint8_t>(v);
        m_bytes.push_back(static_cast<std::uint8_t>(0x80 | count));
        while (count > 0)
            m_bytes.push_back(length[--count]);
    }
    m_bytes.insert(m_bytes.end(), contents.begin(), contents.end());
}

void Writer::integer(const BigNum& value)
{
    // The extra bit leaves room for a zero sign byte when the top bit is set. For example, 255 (8
    // bits) takes 2 bytes, 00 FF, while 127 takes 1. Zero gives one 0x00 byte.
    const std::size_t length = std::max<std::size_t>(1, (value.bitLength() + 8) / 8);
    Bytes contents(length);
    value.toBytesBigEndian(contents);
    element(Tag::Integer, contents);
}

void Writer::smallInteger(std::uint64_t value)
{
    integer(BigNum(static_cast<bignum::Word>(value)));
}

void Writer::bitString(std::span<const std::uint8_t> contents)
{
    Bytes withUnused;
    withUnused.reserve(contents.size() + 1);
    // The unused-bits count is 0, which matches what readBitString requires.
    withUnused.push_back(0);
    withUnused.insert(withUnused.end(), contents.begin(), contents.end());
    element(Tag::BitString, withUnused);
}

Bytes sequence(const Writer& inner)
{
    Writer outer;
    outer.constructed(Tag::Sequence, inner);
    return outer.take();
}

} // namespace cryvault::der
