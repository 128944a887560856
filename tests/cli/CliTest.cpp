// The command line's general frame and its conversion verbs, run for real.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(Cli, ConvertAndItsErrors)
{
    struct Case { std::vector<std::string> args; int status; std::string out; };
    const Case cases[] = {
        {{"convert", "--from", "base64", "--to", "hexa", "QUJD"}, 0, "414243\n"},
        {{"convert", "--to", "base32", "--from", "hexa", "414243"}, 0, "IFBEG===\n"},
        {{"convert", "--from", "base64url", "--to", "base64", "-_8"}, 0, "+/8=\n"},
        {{"convert", "--from", "hexa", "--to", "base64url", "--", "fbff"}, 0, "-_8=\n"},
        {{"convert", "--reverse-bytes", "0A0B0C"}, 0, "0C0B0A\n"},
        {{"convert", "--reverse-bytes", "--format", "base64", "CgsM"}, 0, "DAsK\n"},
        // Engine errors: the message on stderr, status 1.
        {{"convert", "--from", "base32", "--to", "hexa", "ie======"}, 1, ""},
        // Usage errors: status 2.
        {{"convert", "--from", "base64", "QUJD"}, 2, ""},
        {{"convert", "--from", "base64", "--to", "hexa"}, 2, ""},
        {{"convert", "--from", "base64", "--to"}, 2, ""},
        {{"convert", "--from", "base65", "--to", "hexa", "QUJD"}, 2, ""},
        {{"convert", "--from", "raw", "--to", "hexa", "A"}, 2, ""},
        {{"convert", "--from", "hexa", "--to", "hexa", "--bogus", "41"}, 2, ""},
        {{"convert", "--from", "hexa", "--to", "hexa", "41", "42"}, 2, ""},
        {{}, 2, ""},
        {{"nosuchcommand"}, 2, ""},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        std::string shown;
        for (const auto& a : c.args)
            shown += a + " ";
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_EQ(r.out, c.out) << shown;
    }
}

TEST(Cli, HelpGoesToStdoutWithSuccess)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"convert", "--help"},
                                               {"random", "--help"}}) {
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("usage: cryvault-cli"), std::string::npos);
    }
}

TEST(Cli, RandomBytesInEachForm)
{
    struct Case { std::vector<std::string> args; std::size_t length; };
    const Case cases[] = {
        {{"random", "--len", "16"}, 32},
        {{"random", "--len", "16", "--format", "base64"}, 24},
        {{"random", "--len", "5", "--format", "base32"}, 8},
        {{"random", "--len", "0"}, 0},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.out.size(), c.length + 1);
        EXPECT_EQ(r.out.back(), '\n');
    }
    EXPECT_NE(run({"random", "--len", "16"}).out, run({"random", "--len", "16"}).out);
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"random"}, {"random", "--len", "-1"},
                                              {"random", "--len", "x"}, {"random", "--len", "4", "--format", "b"}})
        EXPECT_EQ(run(bad).status, 2);
}

namespace {

std::string firstLine(const std::string& out)
{
    return out.substr(0, out.find('\n'));
}

std::string tempPath(const std::string& name)
{
    return "/tmp/cryvault_cli_" + std::to_string(::getpid()) + "_" + name;
}

std::string slurp(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return "<missing>";
    std::string bytes;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), f)) > 0)
        bytes.append(chunk.data(), got);
    std::fclose(f);
    return bytes;
}

void spill(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

} // namespace

TEST(Cli, Sha3Hash)
{
    struct Case { std::vector<std::string> args; int status; std::string out; };
    const Case cases[] = {
        {{"sha3", "hash", "--text", "abc"}, 0, "3A985DA74FE225B2045C172D6BD390BD855F086E3E9D525B46BFE24511431532\n"},
        {{"sha3", "hash", "--xof", "--bits", "256", "--text", ""}, 0,
         "7F9C2BA4E88F827D616045507605853ED73B8093F6EFBC88EB1A6EACFA66EF26\n"},
        {{"sha3", "hash", "--xof", "--version", "512", "--bits", "64", "--text", ""}, 0, "46B9DD2B0BA88D13\n"},
        {{"sha3", "hash", "--bits", "104", "--text", "abc"}, 1, ""},
        {{"sha3", "hash", "--version", "512", "--text", "abc"}, 2, ""},
        {{"sha3", "hash", "--xof", "--version", "384", "--text", "abc"}, 2, ""},
        {{"sha3", "digest", "--text", "abc"}, 2, ""},
        {{"sha3", "hash", "--in", "/nonexistent/file"}, 1, ""},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1] << " " << c.args.back();
        EXPECT_EQ(r.out, c.out) << c.args.back();
    }
    const std::string file = tempPath("sha3");
    spill(file, "abc");
    EXPECT_EQ(run({"sha3", "hash", "--in", file}).out, run({"sha3", "hash", "--text", "abc"}).out);
    std::remove(file.c_str());
}

TEST(Cli, SpeckAndSalsaRoundTrips)
{
    const std::vector<std::vector<std::string>> settings = {
        {"speck", "--key", "0123456789abcdef"},
        {"speck", "--word-bits", "64", "--key-words", "2", "--mode", "ofb", "--key-hex", "000102030405060708090A0B0C0D0E0F"},
        {"speck", "--word-bits", "24", "--key-words", "3", "--mode", "ecb", "--key", "123456789", "--format", "base32"},
        {"salsa", "--key", "0123456789abcdef"},
        {"salsa", "--keylen", "256", "--key", "0123456789abcdef0123456789abcdef", "--format", "base64"},
        {"salsa", "--key", "0123456789abcdef", "--legacy-counters"},
    };
    const std::string plain = "Grüße, \xE2\x82\xAC and a longer text that spans more than one block of every cipher here";
    for (const auto& s : settings) {
        auto with = [&](const std::string& verb, std::vector<std::string> extra) {
            std::vector<std::string> args{s[0], verb};
            args.insert(args.end(), s.begin() + 1, s.end());
            args.insert(args.end(), extra.begin(), extra.end());
            return run(args);
        };
        const CliRun enc = with("encrypt", {"--text", plain});
        ASSERT_EQ(enc.status, 0) << s[0] << " " << s.back();
        const CliRun dec = with("decrypt", {"--text", firstLine(enc.out)});
        EXPECT_EQ(dec.status, 0);
        EXPECT_EQ(dec.out, plain + "\n") << s[0] << " " << s.back();

        const std::string in = tempPath("plain"), mid = tempPath("enc"), out = tempPath("dec");
        spill(in, plain);
        EXPECT_EQ(with("encrypt", {"--in", in, "--out", mid}).status, 0);
        EXPECT_EQ(with("decrypt", {"--in", mid, "--out", out, "--progress"}).status, 0);
        EXPECT_EQ(slurp(out), plain);
        for (const auto& p : {in, mid, out})
            std::remove(p.c_str());
    }
}

TEST(Cli, SpeckAndSalsaErrors)
{
    struct Case { std::vector<std::string> args; int status; };
    const Case cases[] = {
        {{"speck", "encrypt", "--key", "short", "--text", "x"}, 1},
        {{"speck", "encrypt", "--key-words", "2", "--key", "0123456789abcdef", "--text", "x"}, 1},
        {{"speck", "decrypt", "--key", "0123456789abcdef", "--text", "00112233445566"}, 1},
        {{"speck", "encrypt", "--key", "0123456789abcdef", "--mode", "ctr", "--text", "x"}, 2},
        {{"speck", "encrypt", "--key", "0123456789abcdef", "--word-bits", "40", "--text", "x"}, 2},
        {{"speck", "encrypt", "--text", "x"}, 2},
        {{"speck", "encrypt", "--key", "0123456789abcdef", "--iv", "1234567", "--text", "x"}, 1},
        {{"speck", "encrypt", "--key", "0123456789abcdef", "--nopadding", "--text", "x"}, 1},
        {{"speck", "scramble", "--key", "0123456789abcdef", "--text", "x"}, 2},
        {{"salsa", "encrypt", "--keylen", "192", "--key", "0123456789abcdef", "--text", "x"}, 2},
        {{"salsa", "encrypt", "--keylen", "256", "--key", "0123456789abcdef", "--text", "x"}, 1},
        {{"salsa", "decrypt", "--key", "0123456789abcdef", "--text", "0011"}, 1},
        {{"salsa", "encrypt", "--key", "0123456789abcdef", "--bogus", "--text", "x"}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.args).status, c.status) << c.args[0] << " " << c.args[1] << " " << c.args[2];

    // A decryption that fails on its padding leaves no output file behind:
    // one ECB block whose last byte is 0xFF, deciphered with PKCS#7.
    const std::string in = tempPath("block"), mid = tempPath("block.enc"), out = tempPath("block.dec");
    spill(in, std::string("1234567\xFF", 8));
    ASSERT_EQ(run({"speck", "encrypt", "--mode", "ecb", "--nopadding", "--key", "0123456789abcdef", "--in", in,
                   "--out", mid}).status, 0);
    EXPECT_EQ(run({"speck", "decrypt", "--mode", "ecb", "--key", "0123456789abcdef", "--in", mid, "--out", out}).status, 1);
    EXPECT_EQ(slurp(out), "<missing>");
    for (const auto& p : {in, mid, out})
        std::remove(p.c_str());
}
