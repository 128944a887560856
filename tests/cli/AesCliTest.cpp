// The aes and gcm verbs, run for real on files in a scratch folder.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Fixture giving each test a scratch folder named after the process id, created before the test
// and removed with all its contents after it, so files never carry over between tests.
class AesCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("cryvault-cli-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    void write(const std::string& name, const std::string& bytes) const
    {
        // The unnamed stream is flushed and closed at the end of the statement, so the file is
        // complete before the next run reads it.
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
    }

    std::string read(const std::string& name) const
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        // Reads the whole file as bytes; a file that does not exist gives an empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        // Sorted so the comparisons below do not depend on directory order; they also show that no
        // temporary or partial file is left next to the results.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

// Turns each pair of hex digits into one byte, e.g. "2b7e" into bytes 0x2b and 0x7e; std::stoi
// throws on a pair that is not hex.
std::string unhex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Sixteen characters, the length accepted by the runs without --keylen; the key "short" in
// UsageErrors is refused.
const std::string Key = "0123456789abcdef";

} // namespace

TEST_F(AesCli, TextRoundTripsInEveryMode)
{
    for (const std::string mode : {"ecb", "cbc", "ofb", "ctr"}) {
        for (const std::string format : {"hexa", "base64", "base32"}) {
            const CliRun sealed =
                run({"aes", "encrypt", "--mode", mode, "--key", Key, "--format", format, "--text", "Grüße aus Köln"});
            ASSERT_EQ(sealed.status, 0) << mode;
            // Output ends with one newline, dropped here so the cipher text goes back in exactly
            // as printed.
            const std::string cipher = sealed.out.substr(0, sealed.out.size() - 1);
            const CliRun opened =
                run({"aes", "decrypt", "--mode", mode, "--key", Key, "--format", format, "--text", cipher});
            EXPECT_EQ(opened.status, 0);
            EXPECT_EQ(opened.out, "Grüße aus Köln\n");
        }
    }
}

// SP 800-38A F.2.1 (CBC-AES128) through the file form: no padding, own IV.
TEST_F(AesCli, FileFormMatchesTheStandardVector)
{
    // Two whole 16-byte blocks, so with --nopadding the cipher file has the same 32 bytes as the
    // plain file.
    write("plain", unhex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"));
    const CliRun r = run({"aes", "encrypt", "--key-hex", "2b7e151628aed2a6abf7158809cf4f3c", "--iv-hex",
                          "000102030405060708090a0b0c0d0e0f", "--nopadding", "--in", path("plain"), "--out",
                          path("cipher"), "--progress"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(read("cipher"), unhex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"));
    // Only the input and output remain: --progress and the write leave nothing else in the folder.
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"cipher", "plain"}));
}

TEST_F(AesCli, FailedDecryptionLeavesNoOutput)
{
    write("plain", std::string(100000, 'x'));
    ASSERT_EQ(run({"aes", "encrypt", "--keylen", "256", "--key", std::string(32, 'k'), "--in", path("plain"), "--out",
                   path("plain.enc")})
                  .status,
              0);
    ASSERT_EQ(run({"aes", "decrypt", "--keylen", "256", "--key", std::string(32, 'k'), "--in", path("plain.enc"),
                   "--out", path("plain.dec")})
                  .status,
              0);
    EXPECT_EQ(read("plain.dec"), std::string(100000, 'x'));

    // Cut short: not whole blocks. A stale output of that name is left alone.
    write("stale", "old");
    const std::string cipher = read("plain.enc");
    // Five bytes short of the full cipher text; decryption must exit with 1, and the listing
    // afterwards shows that no partial output appeared under another name either.
    write("cut.enc", cipher.substr(0, cipher.size() - 5));
    EXPECT_EQ(run({"aes", "decrypt", "--keylen", "256", "--key", std::string(32, 'k'), "--in", path("cut.enc"), "--out",
                   path("stale")})
                  .status,
              1);
    EXPECT_EQ(read("stale"), "old");
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"cut.enc", "plain", "plain.dec", "plain.enc", "stale"}));
}

TEST_F(AesCli, GcmRefusesTamperedInput)
{
    write("plain", std::string(5000, 'p'));
    ASSERT_EQ(run({"gcm", "encrypt", "--key", Key, "--aad", "header", "--in", path("plain"), "--out", path("plain.enc"),
                   "--tag", path("plain.tag")})
                  .status,
              0);
    EXPECT_EQ(read("plain.tag").size(), 16u);
    EXPECT_EQ(run({"gcm", "decrypt", "--key", Key, "--aad", "header", "--in", path("plain.enc"), "--out",
                   path("plain.dec"), "--tag", path("plain.tag")})
                  .status,
              0);
    EXPECT_EQ(read("plain.dec"), std::string(5000, 'p'));

    std::string cipher = read("plain.enc");
    // Flips the lowest bit of one cipher byte; status 3 is the authentication failure, distinct
    // from the 1 and 2 seen in the other tests, and no output file may appear.
    cipher[100] ^= 1;
    write("bad.enc", cipher);
    const CliRun bad = run({"gcm", "decrypt", "--key", Key, "--aad", "header", "--in", path("bad.enc"), "--out",
                            path("bad.dec"), "--tag", path("plain.tag")});
    EXPECT_EQ(bad.status, 3);
    EXPECT_FALSE(fs::exists(m_dir / "bad.dec"));
    // Same cipher text and tag but different additional data, which must also fail authentication.
    EXPECT_EQ(run({"gcm", "decrypt", "--key", Key, "--aad", "other", "--in", path("plain.enc"), "--out", path("x.dec"),
                   "--tag", path("plain.tag")})
                  .status,
              3);

    const CliRun text = run({"gcm", "encrypt", "--key", Key, "--tag-bits", "96", "--old-layout", "--text", "hi"});
    ASSERT_EQ(text.status, 0);
    std::string sealed = text.out.substr(0, text.out.size() - 1);
    EXPECT_EQ(run({"gcm", "decrypt", "--key", Key, "--tag-bits", "96", "--old-layout", "--text", sealed}).out, "hi\n");
    // Replaces the first character with a different one, 'B' if it was 'A' and 'A' otherwise, so
    // the text always changes.
    sealed[0] = sealed[0] == 'A' ? 'B' : 'A';
    const CliRun forged = run({"gcm", "decrypt", "--key", Key, "--tag-bits", "96", "--old-layout", "--text", sealed});
    EXPECT_EQ(forged.status, 3);
    // Nothing of the plain text may be printed when the tag does not match.
    EXPECT_EQ(forged.out, "");
}

TEST_F(AesCli, UsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {"aes", "encrypt", "--text", "x"},                                  // no key
        {"aes", "encrypt", "--key", Key, "--keylen", "512", "--text", "x"}, // bad key length
        {"aes", "encrypt", "--key", Key, "--mode", "xts", "--text", "x"},   // bad mode
        {"aes", "encrypt", "--key", Key},                                   // no input
        {"aes", "encrypt", "--key", Key, "--in", "a"},                      // no --out
        {"aes", "scramble", "--key", Key, "--text", "x"},                   // bad verb
        {"gcm", "encrypt", "--key", Key, "--tag-bits", "130", "--text", "x"},
        {"gcm", "encrypt", "--key", Key, "--in", "a", "--out", "b"}, // no --tag
    };
    for (const auto& args : cases)
        EXPECT_EQ(run(args).status, 2) << args.back();
    // A key of the wrong length is the engine's error.
    EXPECT_EQ(run({"aes", "encrypt", "--key", "short", "--text", "x"}).status, 1);
}
