/*
 * Keeps a non-negative integer as a little-endian word vector with no zero words at the top, so
 * zero is the empty vector and compare can order numbers by word count before reading any word.
 * Each result is built in a possibly over-long WordVector and handed to the WordVector
 * constructor, whose normalize restores that rule. Addition, subtraction and multiplication run
 * over whole word arrays through addWords, subWords and mulAddWords. Division builds on them with
 * Knuth's algorithm D, and %, /, gcd and inverseMod all go through divide.
 */
#include "BigNum.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace cryvault::bignum {

BigNum::BigNum(Word value)
{
    // Zero becomes the empty vector, never a single zero word.
    if (value != 0)
        m_words.push_back(value);
}

BigNum::BigNum(WordVector words)
    : m_words(std::move(words))
{
    // Sums, products and shifts allocate spare top words; trimming them here keeps compare,
    // bitLength and isZero right.
    normalize();
}

void BigNum::normalize() noexcept
{
    while (!m_words.empty() && m_words.back() == 0)
        m_words.pop_back();
}

BigNum BigNum::fromBytesBigEndian(std::span<const std::uint8_t> bytes)
{
    // One word per eight bytes, rounded up; an empty span gives zero, and leading zero bytes
    // vanish in normalize.
    WordVector words((bytes.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Byte i sits fromEnd bytes above the least significant one: for {0x01, 0x02, 0x03}, 0x01
        // has fromEnd 2 and lands in bits 16 to 23, giving 0x010203.
        const std::size_t fromEnd = bytes.size() - 1 - i;
        words[fromEnd / 8] |= Word(bytes[i]) << (8 * (fromEnd % 8));
    }
    return BigNum(std::move(words));
}

void BigNum::toBytesBigEndian(std::span<std::uint8_t> out) const
{
    // A short value is padded with zero bytes on the left, since word() yields zero past the top
    // word; only a value longer than the buffer throws.
    if (bitLength() > out.size() * 8)
        throw std::length_error("number does not fit");
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t fromEnd = out.size() - 1 - i;
        out[i] = static_cast<std::uint8_t>(word(fromEnd / 8) >> (8 * (fromEnd % 8)));
    }
}

std::vector<std::uint8_t> BigNum::toBytesBigEndian(std::size_t length) const
{
    std::vector<std::uint8_t> out(length);
    toBytesBigEndian(out);
    return out;
}

std::size_t BigNum::bitLength() const noexcept
{
    if (m_words.empty())
        return 0;
    // Full words below the top plus the top word's significant bits: a single word 5 gives 0·64 +
    // (64 − 61) = 3.
    return (m_words.size() - 1) * WordBits + (WordBits - static_cast<std::size_t>(std::countl_zero(m_words.back())));
}

bool BigNum::bit(std::size_t i) const noexcept
{
    // Bits above the top word read as zero through word().
    return (word(i / WordBits) >> (i % WordBits)) & 1;
}

void BigNum::setBit(std::size_t i)
{
    // Grows the vector with zero words when i lies above the top; the new top word becomes nonzero
    // at once, so the no-zero-top rule holds.
    if (m_words.size() <= i / WordBits)
        m_words.resize(i / WordBits + 1, 0);
    m_words[i / WordBits] |= Word(1) << (i % WordBits);
}

WordVector BigNum::wordsPadded(std::size_t n) const
{
    // Only zero words are added on top; a value needing more than n words throws length_error
    // rather than being cut.
    if (m_words.size() > n)
        throw std::length_error("number does not fit");
    WordVector out(m_words);
    out.resize(n, 0);
    return out;
}

int compare(const BigNum& a, const BigNum& b) noexcept
{
    // With normalised operands, more words means larger, so words are compared only when the
    // counts match, from the top down.
    if (a.m_words.size() != b.m_words.size())
        return a.m_words.size() < b.m_words.size() ? -1 : 1;
    for (std::size_t i = a.m_words.size(); i-- > 0;)
        if (a.m_words[i] != b.m_words[i])
            return a.m_words[i] < b.m_words[i] ? -1 : 1;
    return 0;
}

BigNum operator+(const BigNum& a, const BigNum& b)
{
    const BigNum& longer = a.wordCount() >= b.wordCount() ? a : b;
    const WordVector shorter = (a.wordCount() >= b.wordCount() ? b : a).wordsPadded(longer.wordCount());
    // One spare word takes the final carry that addWords returns; normalize drops it when it is
    // zero.
    WordVector sum(longer.wordCount() + 1, 0);
    sum.back() = addWords(sum.data(), longer.m_words.data(), shorter.data(), longer.wordCount());
    return BigNum(std::move(sum));
}

BigNum operator-(const BigNum& a, const BigNum& b)
{
    // Checked first so that subWords never ends with a borrow; the result needs at most a's word
    // count.
    if (a < b)
        throw std::domain_error("negative difference");
    const WordVector subtrahend = b.wordsPadded(a.wordCount());
    WordVector difference(a.wordCount(), 0);
    subWords(difference.data(), a.m_words.data(), subtrahend.data(), a.wordCount());
    return BigNum(std::move(difference));
}

BigNum operator*(const BigNum& a, const BigNum& b)
{
    if (a.isZero() || b.isZero())
        return {};
    WordVector product(a.wordCount() + b.wordCount(), 0);
    // Row i adds a·b[i] at word offset i; the carry word mulAddWords returns goes to i +
    // a.wordCount(), which no earlier row has written, so it is assigned rather than added.
    for (std::size_t i = 0; i < b.wordCount(); ++i)
        product[i + a.wordCount()] = mulAddWords(product.data() + i, a.m_words.data(), a.wordCount(), b.m_words[i]);
    return BigNum(std::move(product));
}

BigNum BigNum::shiftedRight(std::size_t bits) const
{
    // For bits = 70 with 64-bit words, wordShift is 1 and bitShift 6: out[i] takes word i+1
    // shifted down 6 bits, with the low 6 bits of word i+2 on top.
    const std::size_t wordShift = bits / WordBits, bitShift = bits % WordBits;
    // Shifting out every word leaves zero.
    if (wordShift >= m_words.size())
        return {};
    WordVector out(m_words.size() - wordShift, 0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = m_words[i + wordShift] >> bitShift;
        // bitShift 0 is skipped because shifting a word by WordBits is undefined in C++.
        if (bitShift != 0 && i + wordShift + 1 < m_words.size())
            out[i] |= m_words[i + wordShift + 1] << (WordBits - bitShift);
    }
    return BigNum(std::move(out));
}

BigNum BigNum::shiftedLeft(std::size_t bits) const
{
    if (isZero())
        return {};
    const std::size_t wordShift = bits / WordBits, bitShift = bits % WordBits;
    // One word more than the shifted input holds the bits pushed out of the top word.
    WordVector out(m_words.size() + wordShift + 1, 0);
    for (std::size_t i = 0; i < m_words.size(); ++i) {
        out[i + wordShift] |= m_words[i] << bitShift;
        if (bitShift != 0)
            out[i + wordShift + 1] |= m_words[i] >> (WordBits - bitShift);
    }
    return BigNum(std::move(out));
}

Word BigNum::modWord(Word m) const noexcept
{
    DoubleWord r = 0;
    for (std::size_t i = m_words.size(); i-- > 0;)
        r = ((r << WordBits) | m_words[i]) % m;
    return static_cast<Word>(r);
}

// Long division (Knuth, TAOCP vol. 2, 4.3.1, algorithm D) on normalised
// operands.
void BigNum::divide(const BigNum& a, const BigNum& b, BigNum* quotient, BigNum* remainder)
{
    if (b.isZero())
        throw std::domain_error("division by zero");
    // Quotient zero and remainder a; this also covers a = 0.
    if (a < b) {
        if (quotient)
            *quotient = BigNum();
        if (remainder)
            *remainder = a;
        return;
    }
    const std::size_t n = b.wordCount();
    // A one-word divisor takes plain short division; the general loop below reads v[n-2] and so
    // needs at least two divisor words.
    if (n == 1) {
        const Word d = b.m_words[0];
        WordVector q(a.wordCount(), 0);
        DoubleWord r = 0;
        for (std::size_t i = a.wordCount(); i-- > 0;) {
            const DoubleWord cur = (r << WordBits) | a.m_words[i];
            q[i] = static_cast<Word>(cur / d);
            r = cur % d;
        }
        if (quotient)
            *quotient = BigNum(std::move(q));
        if (remainder)
            *remainder = BigNum(static_cast<Word>(r));
        return;
    }
    // Shifting both operands left until the divisor's top word has its high bit set leaves the
    // quotient unchanged and makes each trial quotient qhat at most two too large.
    const unsigned shift = static_cast<unsigned>(std::countl_zero(b.m_words.back()));
    // The shifted divisor still fits in n words, so padding to n+1 and trimming back drops only a
    // zero word; u gets one spare word for the bits a's shift pushes up.
    WordVector v = b.shiftedLeft(shift).wordsPadded(n + 1);
    v.resize(n);
    WordVector u = a.shiftedLeft(shift).wordsPadded(a.wordCount() + 1);
    const std::size_t m = a.wordCount() - n;
    WordVector q(m + 1, 0);
    WordVector product(n + 1, 0);
    // Quotient words from the top: j runs from m down to 0, each step dividing the window
    // u[j..j+n] by v.
    for (std::size_t j = m + 1; j-- > 0;) {
        const DoubleWord top = (DoubleWord(u[j + n]) << WordBits) | u[j + n - 1];
        DoubleWord qhat = top / v[n - 1];
        DoubleWord rhat = top % v[n - 1];
        // qhat is lowered while it exceeds a word or the second divisor word shows it too large;
        // once rhat no longer fits a word the test cannot succeed, so the loop stops.
        while (qhat >> WordBits || qhat * v[n - 2] > ((rhat << WordBits) | u[j + n - 2])) {
            --qhat;
            rhat += v[n - 1];
            if (rhat >> WordBits)
                break;
        }
        std::fill(product.begin(), product.end(), 0);
        product[n] = mulAddWords(product.data(), v.data(), n, static_cast<Word>(qhat));
        // u[j..j+n] -= qhat·v; a borrow means qhat was still one too large, so v is added back
        // once and qhat lowered.
        if (subWords(u.data() + j, u.data() + j, product.data(), n + 1)) {
            --qhat;
            WordVector vExtended(v);
            vExtended.push_back(0);
            addWords(u.data() + j, u.data() + j, vExtended.data(), n + 1);
        }
        q[j] = static_cast<Word>(qhat);
    }
    if (quotient)
        *quotient = BigNum(std::move(q));
    if (remainder) {
        // The remainder is u's low n words, still scaled by the normalising shift, which
        // shiftedRight undoes.
        u.resize(n);
        *remainder = BigNum(std::move(u)).shiftedRight(shift);
    }
}

BigNum operator%(const BigNum& a, const BigNum& b)
{
    BigNum r;
    BigNum::divide(a, b, nullptr, &r);
    return r;
}

BigNum operator/(const BigNum& a, const BigNum& b)
{
    BigNum q;
    BigNum::divide(a, b, &q, nullptr);
    return q;
}

BigNum BigNum::gcd(BigNum a, BigNum b)
{
    // Euclid's algorithm; gcd(a, 0) is a.
    while (!b.isZero()) {
        BigNum r = a % b;
        a = std::move(b);
        b = std::move(r);
    }
    return a;
}

BigNum BigNum::inverseMod(const BigNum& a, const BigNum& m)
{
    // Extended Euclid with the coefficient of a kept reduced modulo m.
    BigNum r0 = m, r1 = a % m;
    // t0 and t1 are the coefficients of a in r0 and r1, each kept in [0, m).
    BigNum t0, t1(1);
    while (!r1.isZero()) {
        BigNum q, r;
        divide(r0, r1, &q, &r);
        r0 = std::move(r1);
        r1 = std::move(r);
        BigNum qt = (q * t1) % m;
        // t0 − q·t1 mod m without negative values: when t0 < qt, m is added before subtracting.
        BigNum next = t0 < qt ? t0 + m - qt : t0 - qt;
        t0 = std::move(t1);
        t1 = std::move(next);
    }
    // For a = 3, m = 7: r goes 7,3 then 3,1 then 1,0 while t goes 0,1 then 1,5 then 5,0, so r0 is
    // 1 and the result is 5, as 3·5 = 15 ≡ 1 mod 7.
    if (!(r0 == BigNum(1)))
        return {};
    return t0 % m;
}

} // namespace cryvault::bignum
