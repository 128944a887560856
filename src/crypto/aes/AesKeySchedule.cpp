#include "AesKeySchedule.h"

#include "AesModes.h"
#include "Ghash.h"
#include "crypto/CpuFeatures.h"
#include "crypto/SecureWipe.h"

#include <cstring>
#include <thread>

namespace cryvault::aes {
namespace {

// Multiplication by x in GF(2^8) without a branch on the (secret) top bit.
inline std::uint8_t xtime(std::uint8_t x)
{
    return static_cast<std::uint8_t>((x << 1) ^ (0x1B & (0 - (x >> 7))));
}

// InvMixColumns of one 16-byte round key, for the equivalent inverse cipher:
// a multiplication of each column by 4x^2 + 5 followed by MixColumns.
void invMixColumns(std::uint8_t block[BlockSize])
{
    for (int c = 0; c < 4; ++c) {
        std::uint8_t* a = block + 4 * c;
        const std::uint8_t u = xtime(xtime(static_cast<std::uint8_t>(a[0] ^ a[2])));
        const std::uint8_t v = xtime(xtime(static_cast<std::uint8_t>(a[1] ^ a[3])));
        a[0] ^= u;
        a[1] ^= v;
        a[2] ^= u;
        a[3] ^= v;
        const std::uint8_t all = a[0] ^ a[1] ^ a[2] ^ a[3];
        const std::uint8_t first = a[0];
        a[0] ^= all ^ xtime(static_cast<std::uint8_t>(a[0] ^ a[1]));
        a[1] ^= all ^ xtime(static_cast<std::uint8_t>(a[1] ^ a[2]));
        a[2] ^= all ^ xtime(static_cast<std::uint8_t>(a[2] ^ a[3]));
        a[3] ^= all ^ xtime(static_cast<std::uint8_t>(a[3] ^ first));
    }
}

enum : std::uint8_t { Idle, Making, Ready };

// Runs make() until it succeeds once for the state's owner. A lock would
// cost as much as a small message's hash key; two threads meet here only on
// a shared key's first use, and the second waits the few hundred cycles
// make() takes.
template<typename Make>
void once(std::atomic<std::uint8_t>& state, Make make)
{
    for (;;) {
        std::uint8_t now = state.load(std::memory_order_acquire);
        if (now == Ready)
            return;
        if (now == Idle && state.compare_exchange_strong(now, Making, std::memory_order_acq_rel)) {
            state.store(make() ? Ready : Idle, std::memory_order_release);
            return;
        }
        std::this_thread::yield();
    }
}

} // namespace

static_assert(KeySchedule::HashPowerCount == Ghash::PowerCount);

KeySchedule::KeySchedule(const std::uint8_t* key, std::size_t keyBytes)
{
    const int nk = static_cast<int>(keyBytes / 4);
    rounds = nk + 6;
    const int totalWords = 4 * (rounds + 1);

    // The expansion runs on big-endian 32-bit words held in registers;
    // working on the bytes in memory stalls on every word read back. The
    // S-box is the bitsliced circuit: a table indexed by key bytes would
    // leak the key through the cache. With AES instructions they do it.
#if defined(__x86_64__)
    const auto subWord = cpu::has(cpu::AESNI) ? aesni::subWord : portable::subWord;
#elif defined(__aarch64__)
    const auto subWord = cpu::has(cpu::AES | cpu::NEON) ? armv8::subWord : portable::subWord;
#else
    using portable::subWord;
#endif
    std::uint32_t w[4 * (MaxRounds + 1)];
    for (int i = 0; i < nk; ++i)
        w[i] = (std::uint32_t(key[4 * i]) << 24) | (std::uint32_t(key[4 * i + 1]) << 16)
            | (std::uint32_t(key[4 * i + 2]) << 8) | key[4 * i + 3];
    std::uint32_t rcon = 1;
    for (int i = nk, position = 0; i < totalWords; ++i, position = position + 1 == nk ? 0 : position + 1) {
        std::uint32_t t = w[i - 1];
        if (position == 0) {
            t = subWord((t << 8) | (t >> 24)) ^ (rcon << 24);
            rcon = xtime(static_cast<std::uint8_t>(rcon));
        } else if (nk > 6 && position == 4) {
            t = subWord(t);
        }
        w[i] = w[i - nk] ^ t;
    }
    for (int i = 0; i < totalWords; ++i) {
        std::uint8_t* bytes = &enc[0][0] + 4 * i;
        bytes[0] = static_cast<std::uint8_t>(w[i] >> 24);
        bytes[1] = static_cast<std::uint8_t>(w[i] >> 16);
        bytes[2] = static_cast<std::uint8_t>(w[i] >> 8);
        bytes[3] = static_cast<std::uint8_t>(w[i]);
    }

#if defined(__x86_64__)
    if (cpu::has(cpu::AESNI)) {
        aesni::inverseKeys(*this);
    } else
#elif defined(__aarch64__)
    if (cpu::has(cpu::AES | cpu::NEON)) {
        armv8::inverseKeys(*this);
    } else
#endif
    {
        std::memcpy(dec[0], enc[rounds], BlockSize);
        std::memcpy(dec[rounds], enc[0], BlockSize);
        for (int r = 1; r < rounds; ++r) {
            std::memcpy(dec[r], enc[rounds - r], BlockSize);
            invMixColumns(dec[r]);
        }
    }
    secureWipe(w, sizeof w);
}

void KeySchedule::ensurePlanes() const
{
    std::call_once(m_planesOnce, [this] {
        portable::keyPlanes(*this);
        m_planesBuilt = true;
    });
}

const std::uint8_t* KeySchedule::hashSubkey() const
{
    once(m_hashSubkeyState, [this] {
        std::memset(m_hashSubkey, 0, BlockSize);
        encryptBlock(*this, m_hashSubkey, m_hashSubkey);
        return true;
    });
    return m_hashSubkey;
}

const std::uint8_t (*KeySchedule::hashPowers() const)[BlockSize]
{
    const std::uint8_t* h = hashSubkey();
    // Features masked off since the caller looked make none: the next
    // caller that takes them tries again.
    once(m_hashPowersState, [this, h] { return Ghash::makePowers(h, m_hashPowers); });
    return m_hashPowersState.load(std::memory_order_acquire) == Ready ? m_hashPowers : nullptr;
}

KeySchedule::~KeySchedule()
{
    secureWipe(enc, sizeof enc);
    secureWipe(dec, sizeof dec);
    if (m_hashSubkeyState.load(std::memory_order_acquire) != Idle)
        secureWipe(m_hashSubkey, sizeof m_hashSubkey);
    if (m_hashPowersState.load(std::memory_order_acquire) == Ready)
        secureWipe(m_hashPowers, sizeof m_hashPowers);
    if (m_planesBuilt) {
        secureWipe(planes, sizeof planes);
        secureWipe(skewedPlanes, sizeof skewedPlanes);
        secureWipe(packed, sizeof packed);
    }
}

} // namespace cryvault::aes
