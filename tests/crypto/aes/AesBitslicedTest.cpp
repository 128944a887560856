// The bitsliced S-box circuit and its inverse against the S-box computed
// from the field arithmetic, for every byte value in every byte position.
#include "crypto/aes/AesModes.h"
#include "crypto/aes/AesTables.h"

#include <gtest/gtest.h>

using namespace cryvault;

TEST(AesBitsliced, SubWordIsTheSboxForEveryByteInEveryPosition)
{
    for (std::uint32_t x = 0; x < 256; ++x) {
        for (int position = 0; position < 4; ++position) {
            // The other three bytes vary too, so that a mix-up between lanes shows.
            const std::uint32_t others = 0x5A3C9600u ^ (x * 0x01010101u);
            const std::uint32_t word = (others & ~(0xFFu << (8 * position))) | (x << (8 * position));
            std::uint32_t expected = 0;
            for (int j = 0; j < 4; ++j)
                expected |= std::uint32_t(aes::tables::Sbox[(word >> (8 * j)) & 0xFF]) << (8 * j);
            ASSERT_EQ(aes::portable::subWord(word), expected) << "byte " << x << " at " << position;
        }
    }
}

TEST(AesBitsliced, InverseCipherUndoesTheCipherForEveryBatchSize)
{
    // 1 to 9 blocks: a partial batch of four, whole batches, and both.
    const std::uint8_t key[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                  17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    for (std::size_t keyBytes : {16u, 24u, 32u}) {
        const aes::KeySchedule ks(key, keyBytes);
        for (std::size_t blocks = 1; blocks <= 9; ++blocks) {
            std::vector<std::uint8_t> plain(blocks * 16), cipher(blocks * 16), back(blocks * 16);
            for (std::size_t i = 0; i < plain.size(); ++i)
                plain[i] = static_cast<std::uint8_t>(i * 37 + blocks);
            aes::portable::encryptBlocks(ks, plain.data(), cipher.data(), blocks);
            // Each block alone gives the same bytes as in the batch.
            for (std::size_t b = 0; b < blocks; ++b) {
                std::uint8_t one[16];
                aes::portable::encryptBlock(ks, plain.data() + 16 * b, one);
                ASSERT_TRUE(std::equal(one, one + 16, cipher.data() + 16 * b)) << keyBytes << " " << blocks;
            }
            aes::portable::decryptBlocks(ks, cipher.data(), back.data(), blocks);
            EXPECT_EQ(back, plain) << keyBytes << " " << blocks;
        }
    }
}
