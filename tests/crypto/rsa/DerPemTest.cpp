// The DER reader and writer and the base64 of PEM on their own, at the
// edges the key files rarely reach.
#include "crypto/CryptoError.h"
#include "crypto/rsa/Der.h"
#include "crypto/rsa/Pem.h"

#include <gtest/gtest.h>

using namespace cryvault;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Converts der::Bytes so expectations can be written as plain vectors.
Bytes bytesOf(const der::Bytes& b)
{
    return Bytes(b.begin(), b.end());
}

// Integers and lengths in their shortest DER forms (X.690, 8.3 and 8.1.3).
TEST(Der, WriterUsesTheShortestForms)
{
    struct Case {
        std::uint64_t value;
        Bytes encoding;
    };
    // 128 needs a leading zero byte because 0x80 alone has its top bit set and would read as
    // negative. 600000 is 0x0927C0, three content bytes.
    const Case integers[] = {
        {0, {0x02, 0x01, 0x00}},
        {127, {0x02, 0x01, 0x7F}},
        {128, {0x02, 0x02, 0x00, 0x80}},
        {256, {0x02, 0x02, 0x01, 0x00}},
        {600000, {0x02, 0x03, 0x09, 0x27, 0xC0}},
    };
    for (const Case& c : integers) {
        der::Writer w;
        w.smallInteger(c.value);
        EXPECT_EQ(bytesOf(w.bytes()), c.encoding) << c.value;
        der::Reader r(w.bytes());
        // ~0ull sets no upper bound, so the reader must return each value as written and consume
        // the whole encoding.
        EXPECT_EQ(r.readSmallInteger(~0ull), c.value);
        EXPECT_TRUE(r.atEnd());
    }
    struct Length {
        std::size_t contents;
        Bytes header;
    };
    // Up to 127 the length fits in the header byte. Beyond that, 0x81 to 0x83 say how many length
    // bytes follow; for example, 70000 is 0x011170 and takes three.
    const Length lengths[] = {{0, {0x04, 0x00}},
                              {127, {0x04, 0x7F}},
                              {128, {0x04, 0x81, 0x80}},
                              {255, {0x04, 0x81, 0xFF}},
                              {256, {0x04, 0x82, 0x01, 0x00}},
                              {70000, {0x04, 0x83, 0x01, 0x11, 0x70}}};
    for (const Length& l : lengths) {
        der::Writer w;
        w.octetString(Bytes(l.contents, 0xAB));
        const Bytes out = bytesOf(w.bytes());
        ASSERT_EQ(out.size(), l.header.size() + l.contents);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(l.header.size())), l.header);
        der::Reader r(w.bytes());
        EXPECT_EQ(r.readOctetString().size(), l.contents);
    }
}

// Encodings DER forbids or a key never has are refused with a message.
TEST(Der, ReaderRefusesWhatDerForbids)
{
    // Every input is read as an INTEGER, so the wrong-tag case puts an OCTET STRING tag where 0x02
    // is expected.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"integer with a needless leading zero", {0x02, 0x02, 0x00, 0x7F}},
        {"negative integer", {0x02, 0x01, 0xFF}},
        {"empty integer", {0x02, 0x00}},
        {"length with a leading zero byte", {0x02, 0x82, 0x00, 0x01, 0x05}},
        {"long form for a short length", {0x02, 0x81, 0x01, 0x05}},
        {"indefinite length", {0x02, 0x80, 0x05, 0x00, 0x00}},
        {"length past the end", {0x02, 0x05, 0x01}},
        {"header cut", {0x02}},
        {"wrong tag", {0x04, 0x01, 0x05}},
    };
    for (const auto& [name, bytes] : cases) {
        der::Reader r(bytes);
        EXPECT_THROW(r.readInteger(), ECryptoPack) << name;
    }
    const Bytes bitString = {0x03, 0x02, 0x01, 0xFE};
    der::Reader bits(bitString);
    EXPECT_THROW(bits.readBitString(), ECryptoPack); // unused bits
    const Bytes nullWithContents = {0x05, 0x01, 0x00};
    der::Reader null(nullWithContents);
    EXPECT_THROW(null.readNull(), ECryptoPack);
    // The first NULL reads fine, and expectEnd must then treat the second as trailing data.
    const Bytes twoNulls = {0x05, 0x00, 0x05, 0x00};
    der::Reader trailing(twoNulls);
    trailing.readNull();
    EXPECT_THROW(trailing.expectEnd(), ECryptoPack);
}

// Entering nested structures stops at MaxDepth, however deep the input.
TEST(Der, NestingStopsAtTheDepthLimit)
{
    // Wraps a NULL in MaxDepth + 4 SEQUENCE layers, each adding a tag byte and a one-byte length.
    Bytes nested = {0x05, 0x00};
    for (int i = 0; i < der::MaxDepth + 4; ++i) {
        Bytes outer = {0x30, static_cast<std::uint8_t>(nested.size())};
        outer.insert(outer.end(), nested.begin(), nested.end());
        nested = outer;
    }
    der::Reader r(nested);
    int entered = 0;
    try {
        while (true) {
            // Each enter() replaces the reader with one over the inner contents, so the count is
            // the depth reached before the limit throws.
            r = r.enter();
            ++entered;
        }
    } catch (const ECryptoPack& e) {
        EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos) << e.what();
    }
    EXPECT_EQ(entered, der::MaxDepth);
}

TEST(Pem, Base64IsStrict)
{
    const auto decode = [](const std::string& s) {
        return bytesOf(pem::base64Decode(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size())));
    };
    EXPECT_EQ(decode("QQ=="), (Bytes{'A'}));
    EXPECT_EQ(decode("QUI="), (Bytes{'A', 'B'}));
    // Spaces, tabs and line breaks anywhere in the text are skipped before decoding.
    EXPECT_EQ(decode(" QU\r\nJD\t"), (Bytes{'A', 'B', 'C'}));
    EXPECT_EQ(decode("QUI"), (Bytes{'A', 'B'})); // padding left off
    // These cover a lone character, partial or excess padding, data after padding, a character
    // outside the alphabet, and non-ASCII bytes.
    for (const std::string bad : {"Q", "QQ=", "Q===", "QQ==QQ==", "QU*D", "QUJD=", "QUJD\xC3\xA4"})
        EXPECT_THROW(decode(bad), ECryptoPack) << bad;
}

// Armour of every length around the 48-byte line, read back; the BEGIN and
// END labels must agree.
TEST(Pem, EncodeDecodeRoundTrip)
{
    // 48 bytes make exactly 64 base64 characters, one full line. So 47, 48 and 49 test the line
    // break, and 0 tests an empty body.
    for (const std::size_t n : {0u, 1u, 2u, 3u, 47u, 48u, 49u, 96u, 1000u}) {
        Bytes data(n);
        for (std::size_t i = 0; i < n; ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + 3);
        const der::Bytes text = pem::encode("PUBLIC KEY", data);
        const std::string s(text.begin(), text.end());
        // Walks the armour line by line and checks that no line exceeds 64 characters.
        for (std::size_t start = 0, end; (end = s.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 64u);
        const auto blocks = pem::decode(text);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].label, "PUBLIC KEY");
        EXPECT_EQ(bytesOf(blocks[0].contents), data) << n;
    }
    const std::string mismatched = "-----BEGIN PUBLIC KEY-----\nQQ==\n-----END PRIVATE KEY-----\n";
    EXPECT_THROW(pem::decode(std::span(reinterpret_cast<const std::uint8_t*>(mismatched.data()), mismatched.size())),
                 ECryptoPack);
}

} // namespace
