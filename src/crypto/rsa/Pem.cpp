/*
 * Reads and writes PEM armour. decode scans for each "-----BEGIN label-----" line, finds the END
 * line carrying that exact label, skips an optional RFC 1421 header section, and passes the body
 * to base64Decode. encode does the reverse and wraps the base64 at 64 columns. Every failure goes
 * through fail, which throws ECryptoPack with an "Invalid PEM text: " prefix. Byte spans are
 * viewed as characters without copying, so a position found in the string view is also a valid
 * offset into the span.
 */
#include "Pem.h"

#include "crypto/CryptoError.h"

#include <algorithm>
#include <string_view>

namespace cryvault::pem {
namespace {

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view BeginMark = "-----BEGIN ";
constexpr std::string_view EndMark = "-----END ";
constexpr std::string_view Dashes = "-----";

bool isSpace(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The 6-bit value of a standard base64 character. Any other byte gives -1 and is rejected by the
// caller, so the base64url characters '-' and '_' are refused here.
int valueOf(std::uint8_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

std::string_view viewOf(std::span<const std::uint8_t> text)
{
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

[[noreturn]] void fail(const std::string& what)
{
    throw ECryptoPack("Invalid PEM text: " + what);
}

// The end of the line that starts at `from` (the position of its "\n", or
// the text's end).
std::size_t lineEnd(std::string_view text, std::size_t from)
{
    const std::size_t end = text.find('\n', from);
    return end == std::string_view::npos ? text.size() : end;
}

} // namespace

// This only looks for "-----BEGIN " anywhere in the bytes, so true does not mean that decode will
// succeed.
bool looksLikePem(std::span<const std::uint8_t> text)
{
    return viewOf(text).find(BeginMark) != std::string_view::npos;
}

der::Bytes base64Decode(std::span<const std::uint8_t> text)
{
    der::Bytes out;
    // This is an upper bound on the output: each 4 characters give 3 bytes, and the extra 3 covers
    // a trailing partial group.
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t group = 0;
    int count = 0;
    int padding = 0;
    // Characters are shifted into group 6 bits at a time, and every fourth one flushes 3 bytes.
    // For example, "TWE=" leaves count 3 with group 79236, which gives the bytes 77 and 97.
    for (const std::uint8_t c : text) {
        if (isSpace(c))
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int v = valueOf(c);
        if (v < 0)
            fail("a character outside base64");
        // Once a "=" has been seen, any later alphabet character is an error. More "=" signs or
        // white space are still accepted here, and the length check after the loop limits them.
        if (padding > 0)
            fail("text after the \"=\" padding");
        group = (group << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(group >> 16));
            out.push_back(static_cast<std::uint8_t>(group >> 8));
            out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    // A single leftover character cannot form a byte. If "=" is present it must complete the last
    // group to 4 characters. Unpadded text is accepted, since the padding test only applies when
    // padding > 0.
    if (count == 1 || padding > 2 || (padding > 0 && count + padding != 4))
        fail("base64 of a wrong length");
    // Two leftover characters carry 12 bits, and the top 8 form one byte. For example, "TQ" gives
    // group 1232, and 1232 >> 4 is 77.
    if (count == 2)
        out.push_back(static_cast<std::uint8_t>(group >> 4));
    if (count == 3) {
        out.push_back(static_cast<std::uint8_t>(group >> 10));
        out.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    group = 0;
    return out;
}

std::vector<Block> decode(std::span<const std::uint8_t> bytes)
{
    const std::string_view text = viewOf(bytes);
    std::vector<Block> blocks;
    std::size_t pos = 0;
    while ((pos = text.find(BeginMark, pos)) != std::string_view::npos) {
        const std::size_t beginLineEnd = lineEnd(text, pos);
        std::string_view beginLine = text.substr(pos, beginLineEnd - pos);
        // Trailing white space, including a "\r" from CRLF text, is trimmed, so "-----BEGIN
        // X-----\r" still ends with the dashes.
        while (!beginLine.empty() && isSpace(static_cast<std::uint8_t>(beginLine.back())))
            beginLine.remove_suffix(1);
        if (beginLine.size() < BeginMark.size() + Dashes.size() || !beginLine.ends_with(Dashes))
            fail("a BEGIN line without its closing dashes");
        Block block;
        // The label is whatever lies between "-----BEGIN " and the final "-----", and it may be
        // empty.
        block.label =
            std::string(beginLine.substr(BeginMark.size(), beginLine.size() - BeginMark.size() - Dashes.size()));

        // The END line must repeat the BEGIN label exactly. Because the search starts after the
        // BEGIN line, an END line with another label is never matched, and the block fails with
        // "no END line".
        const std::string endLine = std::string(EndMark) + block.label + std::string(Dashes);
        // This is clamped so that a BEGIN line ending the text without a newline does not move the
        // body start past the end.
        const std::size_t bodyStart = std::min(text.size(), beginLineEnd + 1);
        const std::size_t endPos = text.find(endLine, bodyStart);
        if (endPos == std::string_view::npos)
            fail("no END line for \"" + block.label + "\"");

        // RFC 1421 headers ("Name: value" lines) come before an empty line.
        std::size_t base64Start = bodyStart;
        const std::size_t firstLineEnd = lineEnd(text, bodyStart);
        // Only a colon on the first body line switches to header mode. The body then starts after
        // the first blank line ("\n\n" or "\n\r\n", whichever comes first). If no blank line
        // appears before the END line, the body is taken as empty.
        if (text.substr(bodyStart, firstLineEnd - bodyStart).find(':') != std::string_view::npos) {
            block.hasHeaders = true;
            const std::size_t blank = text.find("\n\n", bodyStart);
            const std::size_t blankCr = text.find("\n\r\n", bodyStart);
            const std::size_t split = std::min(blank, blankCr);
            base64Start = split == std::string_view::npos || split > endPos ? endPos : split + (split == blank ? 2 : 3);
        }
        // The body runs up to the END line, so its trailing newline is included; base64Decode
        // skips that newline as white space.
        block.contents = base64Decode(bytes.subspan(base64Start, endPos - base64Start));
        blocks.push_back(std::move(block));
        // Scanning resumes after this END line, so blocks are returned in text order and none
        // overlap.
        pos = endPos + endLine.size();
    }
    return blocks;
}

der::Bytes encode(std::string_view label, std::span<const std::uint8_t> contents)
{
    der::Bytes out;
    auto append = [&out](std::string_view s) { out.insert(out.end(), s.begin(), s.end()); };
    append(BeginMark);
    append(label);
    append(Dashes);
    out.push_back('\n');
    std::size_t column = 0;
    // Each step encodes up to 3 bytes. A final group of n bytes gives n + 1 alphabet characters
    // and then "=" signs up to 4. For example, one byte 'M' gives "TQ==".
    for (std::size_t i = 0; i < contents.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, contents.size() - i);
        std::uint32_t group = std::uint32_t(contents[i]) << 16;
        if (n > 1)
            group |= std::uint32_t(contents[i + 1]) << 8;
        if (n > 2)
            group |= contents[i + 2];
        for (std::size_t j = 0; j < 4; ++j) {
            out.push_back(j <= n ? static_cast<std::uint8_t>(Alphabet[(group >> (18 - 6 * j)) & 63]) : '=');
            // The column count includes the "=" characters, so every full line holds exactly 64
            // characters.
            if (++column == 64) {
                out.push_back('\n');
                column = 0;
            }
        }
        group = 0;
    }
    // This ends the last partial line. When the data fills its final line exactly, the loop has
    // already written that newline. Empty contents give only the BEGIN and END lines.
    if (column != 0)
        out.push_back('\n');
    append(EndMark);
    append(label);
    append(Dashes);
    out.push_back('\n');
    return out;
}

} // namespace cryvault::pem
