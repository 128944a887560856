/*
 * Implements the SPECK family behind the SpeckCipher interface. create checks the (n, m) pair
 * against the round table and the key length, then builds a SpeckVariant<N> whose constructor
 * expands the key into one round key per round. Each mode function loads every word big-endian,
 * runs the rounds on the x and y words and stores them back. For N = 64, ECB and CBC decryption
 * first pass whole 32-block batches to the speck128 AVX-512 functions and finish the rest block by
 * block.
 */
#include "SpeckCipher.h"

#include "crypto/CryptoError.h"
#include "crypto/SecureWipe.h"

#include <array>
#include <type_traits>
#include <vector>

namespace cryvault {
namespace {

// Smallest unsigned type holding N bits: 24 maps to uint32_t and 48 to uint64_t, so every shift
// and add must be masked back to N bits.
template<int N>
using WordOf = std::conditional_t<N <= 16, std::uint16_t, std::conditional_t<N <= 32, std::uint32_t, std::uint64_t>>;

// SPECK 2N/mN. Words live in the low N bits of Word.
template<int N>
class SpeckVariant final : public SpeckCipher {
public:
    using Word = WordOf<N>;
    static constexpr std::size_t WordBytes = N / 8;
    static constexpr std::size_t BlockBytes = 2 * WordBytes;
    // For N equal to the type width (16, 32, 64), shifting by N is undefined, so all ones is taken
    // directly.
    static constexpr Word Mask = static_cast<Word>(N == 8 * sizeof(Word) ? ~Word(0) : (Word(1) << N) - 1);
    // Rotation amounts: 7 and 2 for 16-bit words, 8 and 3 for every larger size.
    static constexpr int Alpha = N == 16 ? 7 : 8;
    static constexpr int Beta = N == 16 ? 2 : 3;

    SpeckVariant(int keyWords, std::span<const std::uint8_t> key)
        : m_rounds(speckRounds(N, keyWords)),
          m_keys(static_cast<std::size_t>(m_rounds))
    {
        // l holds the m - 1 key words plus one new word per step. Example: n = 32, m = 4 (16
        // bytes, 27 rounds): l[2], l[1], l[0] come from byte offsets 0, 4, 8 and k[0] from offset
        // 12.
        const auto m = static_cast<std::size_t>(keyWords);
        std::vector<Word> l(m - 1 + static_cast<std::size_t>(m_rounds));
        for (std::size_t j = 0; j + 1 < m; ++j)
            l[j] = load(key.data() + (m - 2 - j) * WordBytes);
        m_keys[0] = load(key.data() + (m - 1) * WordBytes);
        for (std::size_t i = 0; i + 1 < m_keys.size(); ++i) {
            // The key schedule is the round function itself, applied to (k[i], l[i]) with the step
            // index i as its round key.
            l[i + m - 1] = static_cast<Word>((add(m_keys[i], ror(l[i], Alpha))) ^ static_cast<Word>(i));
            m_keys[i + 1] = static_cast<Word>(rol(m_keys[i], Beta) ^ l[i + m - 1]);
        }
        // The l words are key material and are wiped before the vector frees them.
        secureWipe(l.data(), l.size() * sizeof(Word));
    }

    ~SpeckVariant() override { secureWipe(m_keys.data(), m_keys.size() * sizeof(Word)); }

    std::size_t blockBytes() const override { return BlockBytes; }
    int rounds() const override { return m_rounds; }

    void encryptEcb(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const override
    {
        // The vector path returns a multiple of 32 blocks (0 without AVX-512); the pointers and
        // count then skip what it did.
        if constexpr (N == 64) {
            const std::size_t done = speck128::encryptEcb(m_keys.data(), m_rounds, in, out, blocks);
            in += done * BlockBytes, out += done * BlockBytes, blocks -= done;
        }
        for (std::size_t b = 0; b < blocks; ++b, in += BlockBytes, out += BlockBytes)
            encryptBlock(in, out);
    }

    void decryptEcb(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const override
    {
        if constexpr (N == 64) {
            const std::size_t done = speck128::decryptEcb(m_keys.data(), m_rounds, in, out, blocks);
            in += done * BlockBytes, out += done * BlockBytes, blocks -= done;
        }
        for (std::size_t b = 0; b < blocks; ++b, in += BlockBytes, out += BlockBytes)
            decryptBlock(in, out);
    }

    // No vector path here: each block needs the cipher text of the block before it.
    void encryptCbc(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain) const override
    {
        Word cx = load(chain), cy = load(chain + WordBytes);
        for (std::size_t b = 0; b < blocks; ++b, in += BlockBytes, out += BlockBytes) {
            Word x = load(in) ^ cx, y = load(in + WordBytes) ^ cy;
            encryptWords(x, y);
            store(out, x), store(out + WordBytes, y);
            cx = x, cy = y;
        }
        store(chain, cx), store(chain + WordBytes, cy);
    }

    void decryptCbc(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain) const override
    {
        if constexpr (N == 64) {
            const std::size_t done = speck128::decryptCbc(m_keys.data(), m_rounds, in, out, blocks, chain);
            in += done * BlockBytes, out += done * BlockBytes, blocks -= done;
        }
        Word cx = load(chain), cy = load(chain + WordBytes);
        for (std::size_t b = 0; b < blocks; ++b, in += BlockBytes, out += BlockBytes) {
            // The cipher words are kept before out is written, so with in == out they still become
            // the chain for the next block.
            const Word ix = load(in), iy = load(in + WordBytes);
            Word x = ix, y = iy;
            decryptWords(x, y);
            store(out, x ^ cx), store(out + WordBytes, y ^ cy);
            cx = ix, cy = iy;
        }
        store(chain, cx), store(chain + WordBytes, cy);
    }

    void ofb(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain) const override
    {
        Word cx = load(chain), cy = load(chain + WordBytes);
        for (std::size_t b = 0; b < blocks; ++b, in += BlockBytes, out += BlockBytes) {
            // The chain is enciphered again for every block and serves as key stream; the input is
            // only XORed with it.
            encryptWords(cx, cy);
            store(out, load(in) ^ cx), store(out + WordBytes, load(in + WordBytes) ^ cy);
        }
        store(chain, cx), store(chain + WordBytes, cy);
    }

private:
    // r must lie between 1 and N - 1; only Alpha and Beta are passed.
    static Word ror(Word v, int r) { return static_cast<Word>(((v >> r) | (v << (N - r))) & Mask); }
    static Word rol(Word v, int r) { return static_cast<Word>(((v << r) | (v >> (N - r))) & Mask); }
    static Word add(Word a, Word b) { return static_cast<Word>((a + b) & Mask); }
    static Word sub(Word a, Word b) { return static_cast<Word>((a - b) & Mask); }

    // Most significant byte first: for N = 16 the bytes 01 02 load as 0x0102.
    static Word load(const std::uint8_t* p)
    {
        Word v = 0;
        for (std::size_t i = 0; i < WordBytes; ++i)
            v = static_cast<Word>((v << 8) | p[i]);
        return v;
    }
    static void store(std::uint8_t* p, Word v)
    {
        for (std::size_t i = WordBytes; i-- > 0; v = static_cast<Word>(v >> 8))
            p[i] = static_cast<std::uint8_t>(v);
    }

    void encryptWords(Word& x, Word& y) const
    {
        for (const Word k : m_keys) {
            x = static_cast<Word>(add(ror(x, Alpha), y) ^ k);
            y = static_cast<Word>(rol(y, Beta) ^ x);
        }
    }
    void decryptWords(Word& x, Word& y) const
    {
        // Undoes the rounds with the round keys in reverse order, each step inverting the matching
        // step of encryptWords.
        for (auto k = m_keys.rbegin(); k != m_keys.rend(); ++k) {
            y = ror(static_cast<Word>(y ^ x), Beta);
            x = rol(sub(static_cast<Word>(x ^ *k), y), Alpha);
        }
    }
    void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const
    {
        Word x = load(in), y = load(in + WordBytes);
        encryptWords(x, y);
        store(out, x), store(out + WordBytes, y);
    }
    void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const
    {
        Word x = load(in), y = load(in + WordBytes);
        decryptWords(x, y);
        store(out, x), store(out + WordBytes, y);
    }

    int m_rounds;
    std::vector<Word> m_keys;
};

} // namespace

// Linear search of the ten defined (n, m) pairs: (32, 4) gives 27, while (16, 3) gives 0.
int speckRounds(int wordBits, int keyWords)
{
    struct Variant {
        int n, m, rounds;
    };
    constexpr std::array<Variant, 10> Variants{{
        {16, 4, 22},
        {24, 3, 22},
        {24, 4, 23},
        {32, 3, 26},
        {32, 4, 27},
        {48, 2, 28},
        {48, 3, 29},
        {64, 2, 32},
        {64, 3, 33},
        {64, 4, 34},
    }};
    for (const Variant& v : Variants)
        if (v.n == wordBits && v.m == keyWords)
            return v.rounds;
    return 0;
}

std::unique_ptr<SpeckCipher> SpeckCipher::create(int wordBits, int keyWords, std::span<const std::uint8_t> key)
{
    if (speckRounds(wordBits, keyWords) == 0)
        throw ECryptoPack(ErrorCode::SpeckUnsupportedVariant);
    // n/8 bytes per key word: n = 64, m = 4 needs 32 bytes.
    if (key.size() != static_cast<std::size_t>(wordBits / 8 * keyWords))
        throw ECryptoPack(ErrorCode::SpeckKeyLength);
    switch (wordBits) {
    case 16: return std::make_unique<SpeckVariant<16>>(keyWords, key);
    case 24: return std::make_unique<SpeckVariant<24>>(keyWords, key);
    case 32: return std::make_unique<SpeckVariant<32>>(keyWords, key);
    case 48: return std::make_unique<SpeckVariant<48>>(keyWords, key);
    // Only 64 reaches default, since speckRounds has already refused other word sizes.
    default: return std::make_unique<SpeckVariant<64>>(keyWords, key);
    }
}

} // namespace cryvault
