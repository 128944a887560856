// The command line's general frame and its conversion verbs, run for real.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Output of a shell command (stderr dropped).
std::string shell(const std::string& command)
{
    // The command goes through the shell, so callers must quote their own arguments. Appending the
    // redirect keeps openssl's diagnostics out of the captured text, which lets a test compare the
    // output directly with "interop".
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    // fread returns 0 at end of stream or on error, and either one ends the loop. Each chunk is
    // appended by the count actually read, so NUL bytes in binary output are kept.
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        out.append(chunk.data(), got);
    // The exit status is discarded. Callers judge a command only by what it printed, as the
    // "Modulus=" check below does.
    pclose(pipe);
    return out;
}

// Strips every trailing newline and carriage return, not just one, so "ABC\r\n\n" becomes "ABC".
// Used to turn a printed ciphertext, signature or modulus back into a single argument.
std::string withoutNewline(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Produces two uppercase hex digits per byte, so a byte 0x1F gives "1F". A file that cannot be
// opened yields an empty string.
std::string hexOfFile(const std::string& path)
{
    std::string hex;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
            // fgetc returns the byte as a non-negative int from 0 to 255, so c >> 4 and c & 15
            // both index within the 16-digit table.
            hex += "0123456789ABCDEF"[c >> 4];
            hex += "0123456789ABCDEF"[c & 15];
        }
        std::fclose(in);
    }
    return hex;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

// Inverse of hexOfFile. Each pair of digits is parsed in base 16, so "0a1B" writes the bytes 0x0A
// and 0x1B. The i + 1 < size bound drops an unpaired last digit.
void writeHexToFile(const std::string& hex, const std::string& path)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    writeFile(path, bytes);
}

} // namespace

// Each case runs the CLI once and checks both the exit status and the exact stdout. Success prints
// the converted value and a newline. Status 1 marks an error in the conversion itself and status 2
// a usage error, and both must leave stdout empty. For example, base64 "QUJD" is the bytes 41 42
// 43, printed in hexa as "414243". Options may come in either order, and "--" ends the options so
// that "fbff" is read as the operand.
TEST(Cli, ConvertAndItsErrors)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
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
    // The shown string joins the arguments so that a failed expectation names its case.
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        std::string shown;
        for (const auto& a : c.args)
            shown += a + " ";
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_EQ(r.out, c.out) << shown;
    }
}

// Top-level help and help on each verb must print the usage text on stdout with status 0, not be
// treated as a usage error.
TEST(Cli, HelpGoesToStdoutWithSuccess)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"convert", "--help"}, {"random", "--help"}}) {
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("usage: cryvault-cli"), std::string::npos);
    }
}

// length is the number of printed characters expected before the newline. 16 bytes give 32 hex
// digits, and in base64 they give 24 characters (18 bytes' worth of groups, padded). 5 bytes are
// 40 bits, which is eight base32 characters with no padding. A length of 0 prints only the
// newline.
TEST(Cli, RandomBytesInEachForm)
{
    struct Case {
        std::vector<std::string> args;
        std::size_t length;
    };
    const Case cases[] = {
        {{"random", "--len", "16"}, 32},
        {{"random", "--len", "16", "--format", "base64"}, 24},
        {{"random", "--len", "5", "--format", "base32"}, 8},
        {{"random", "--len", "0"}, 0},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        ASSERT_EQ(r.status, 0);
        // The +1 accounts for the trailing newline that every form prints.
        ASSERT_EQ(r.out.size(), c.length + 1);
        EXPECT_EQ(r.out.back(), '\n');
    }
    // Two separate 16-byte draws must not print the same text, so the output cannot be a fixed
    // value.
    EXPECT_NE(run({"random", "--len", "16"}).out, run({"random", "--len", "16"}).out);
    // A missing --len, a negative or non-numeric length, or an unknown format name are all usage
    // errors.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"random"},
                                                {"random", "--len", "-1"},
                                                {"random", "--len", "x"},
                                                {"random", "--len", "4", "--format", "b"}})
        EXPECT_EQ(run(bad).status, 2);
}

namespace {

// Text before the first newline. With no newline, find returns npos and substr keeps the whole
// string.
std::string firstLine(const std::string& out)
{
    return out.substr(0, out.find('\n'));
}

// The process id keeps parallel test processes from sharing files, and name separates the files
// within one test.
std::string tempPath(const std::string& name)
{
    return "/tmp/cryvault_cli_" + std::to_string(::getpid()) + "_" + name;
}

// Returns "<missing>" when the file cannot be opened. Tests compare against this value to prove
// that no output file was created.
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

// Digests are compared as uppercase hex with a newline. The cases give status 2 for a --bits value
// of 104, for --version 512 without --xof, and for --xof with --version 384. They also give status
// 2 for an unknown sub-verb, and status 1 for an unreadable input file.
TEST(Cli, Sha3Hash)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {{"sha3", "hash", "--text", "abc"}, 0, "3A985DA74FE225B2045C172D6BD390BD855F086E3E9D525B46BFE24511431532\n"},
        {{"sha3", "hash", "--xof", "--bits", "256", "--text", ""},
         0,
         "7F9C2BA4E88F827D616045507605853ED73B8093F6EFBC88EB1A6EACFA66EF26\n"},
        {{"sha3", "hash", "--xof", "--version", "512", "--bits", "64", "--text", ""}, 0, "46B9DD2B0BA88D13\n"},
        {{"sha3", "hash", "--bits", "104", "--text", "abc"}, 2, ""},
        {{"sha3", "hash", "--version", "512", "--text", "abc"}, 2, ""},
        {{"sha3", "hash", "--xof", "--version", "384", "--text", "abc"}, 2, ""},
        {{"sha3", "digest", "--text", "abc"}, 2, ""},
        {{"sha3", "hash", "--in", "/nonexistent/file"}, 1, ""},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        // args[1] is the sub-verb and back() the last argument, enough to tell the cases apart.
        EXPECT_EQ(r.status, c.status) << c.args[1] << " " << c.args.back();
        EXPECT_EQ(r.out, c.out) << c.args.back();
    }
    // Hashing a file holding "abc" must match hashing "abc" given as --text. So --in hashes
    // exactly the file's bytes, with no newline added or dropped.
    const std::string file = tempPath("sha3");
    spill(file, "abc");
    EXPECT_EQ(run({"sha3", "hash", "--in", file}).out, run({"sha3", "hash", "--text", "abc"}).out);
    std::remove(file.c_str());
}

// Each settings row is a tool name followed by its key and mode options. The with lambda builds
// "tool verb options extra", so the verb always comes second.
TEST(Cli, SpeckAndSalsaRoundTrips)
{
    const std::vector<std::vector<std::string>> settings = {
        {"speck", "--key", "0123456789abcdef"},
        {"speck", "--word-bits", "64", "--key-words", "2", "--mode", "ofb", "--key-hex",
         "000102030405060708090A0B0C0D0E0F"},
        {"speck", "--word-bits", "24", "--key-words", "3", "--mode", "ecb", "--key", "123456789", "--format", "base32"},
        {"salsa", "--key", "0123456789abcdef"},
        {"salsa", "--keylen", "256", "--key", "0123456789abcdef0123456789abcdef", "--format", "base64"},
    };
    // Holds multi-byte UTF-8 (the umlaut, ß, and the euro sign as escaped bytes) and is long
    // enough to span several blocks. The round trip therefore checks byte-exact handling beyond
    // one block.
    const std::string plain =
        "Grüße, \xE2\x82\xAC and a longer text that spans more than one block of every cipher here";
    for (const auto& s : settings) {
        auto with = [&](const std::string& verb, std::vector<std::string> extra) {
            std::vector<std::string> args{s[0], verb};
            args.insert(args.end(), s.begin() + 1, s.end());
            args.insert(args.end(), extra.begin(), extra.end());
            return run(args);
        };
        // In text mode the ciphertext is printed on the first line. firstLine passes it back to
        // decrypt, which must print the plaintext followed by a newline.
        const CliRun enc = with("encrypt", {"--text", plain});
        ASSERT_EQ(enc.status, 0) << s[0] << " " << s.back();
        const CliRun dec = with("decrypt", {"--text", firstLine(enc.out)});
        EXPECT_EQ(dec.status, 0);
        EXPECT_EQ(dec.out, plain + "\n") << s[0] << " " << s.back();

        // File mode chains plain, then enc, then dec, and also exercises --progress. The decrypted
        // file must equal the plaintext exactly, with no newline added as it is on stdout.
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
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 1 covers values rejected while enciphering: a short key, a ciphertext of the wrong
    // length, an IV of the wrong size, or unpadded input shorter than a block. Status 2 covers
    // options rejected beforehand, such as an unknown mode, word size, sub-verb or flag, a missing
    // key, or a key-words count that does not fit the word size.
    const Case cases[] = {
        {{"speck", "encrypt", "--key", "short", "--text", "x"}, 1},
        {{"speck", "encrypt", "--key-words", "2", "--key", "0123456789abcdef", "--text", "x"}, 2},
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
    // The length argument takes exactly these eight bytes, which are one block here. Encrypting
    // with --nopadding leaves the ciphertext at that single block. Decrypting it with the default
    // padding then finds 0xFF as the last byte, which cannot be a valid pad count, and must fail
    // with status 1.
    spill(in, std::string("1234567\xFF", 8));
    ASSERT_EQ(
        run({"speck", "encrypt", "--mode", "ecb", "--nopadding", "--key", "0123456789abcdef", "--in", in, "--out", mid})
            .status,
        0);
    EXPECT_EQ(run({"speck", "decrypt", "--mode", "ecb", "--key", "0123456789abcdef", "--in", mid, "--out", out}).status,
              1);
    EXPECT_EQ(slurp(out), "<missing>");
    for (const auto& p : {in, mid, out})
        std::remove(p.c_str());
}

// keygen, then encrypt/decrypt and sign/verify round trips with the printed
// numbers, in two forms and both schemes.
TEST(Cli, RsaRoundTrips)
{
    // keygen prints three "name: value" lines. In hexa, 512 digits are 256 bytes, a 2048-bit
    // modulus and private exponent, and the public value fills 64 digits. The digits 9 and A to F
    // all compare at or above '9' in ASCII, so the check requires a modulus whose leading digit is
    // at least 9.
    for (const std::string form : {"hexa", "base64"}) {
        const CliRun keygen = run({"rsa", "keygen", "--format", form});
        ASSERT_EQ(keygen.status, 0);
        auto key = keyLines(keygen.out);
        ASSERT_EQ(key.size(), 3u);
        if (form == "hexa") {
            EXPECT_EQ(key["modulus"].size(), 512u);
            EXPECT_EQ(key["private"].size(), 512u);
            EXPECT_EQ(key["public"].size(), 64u);
            EXPECT_GE(key["modulus"][0], '9');
        }
        // common is appended after each verb's own arguments by the with lambda, so every call
        // repeats the format and modulus.
        const std::vector<std::string> common = {"--format", form, "--modulus", key["modulus"]};
        auto with = [&](std::vector<std::string> args, const std::vector<std::string>& more) {
            args.insert(args.end(), common.begin(), common.end());
            args.insert(args.end(), more.begin(), more.end());
            return args;
        };
        for (const std::string scheme : {"oaep", "v15"}) {
            const CliRun cipher = run(with(
                {"rsa", "encrypt"}, {"--public", key["public"], "--scheme", scheme, "--text", "caf\xc3\xa9 au lait"}));
            ASSERT_EQ(cipher.status, 0);
            const CliRun plain =
                run(with({"rsa", "decrypt"},
                         {"--private", key["private"], "--scheme", scheme, "--text", withoutNewline(cipher.out)}));
            EXPECT_EQ(plain.status, 0);
            EXPECT_EQ(plain.out, "caf\xc3\xa9 au lait\n");
        }
        // Both signature schemes get the same --salt-len. Changing the last letter of the text to
        // 'T' must give status 3 and "invalid", which is distinct from the usage status 2 and the
        // error status 1.
        for (const std::string scheme : {"pss", "v15"}) {
            const CliRun signature = run(
                with({"rsa", "sign"},
                     {"--private", key["private"], "--scheme", scheme, "--salt-len", "32", "--text", "signed text"}));
            ASSERT_EQ(signature.status, 0);
            const std::string sig = withoutNewline(signature.out);
            const CliRun valid = run(with({"rsa", "verify"},
                                          {"--public", key["public"], "--scheme", scheme, "--salt-len", "32", "--text",
                                           "signed text", "--signature", sig}));
            EXPECT_EQ(valid.status, 0);
            EXPECT_EQ(valid.out, "valid\n");
            const CliRun invalid = run(with({"rsa", "verify"},
                                            {"--public", key["public"], "--scheme", scheme, "--salt-len", "32",
                                             "--text", "signed texT", "--signature", sig}));
            EXPECT_EQ(invalid.status, 3);
            EXPECT_EQ(invalid.out, "invalid\n");
        }
    }
}

// The larger key sizes: one key pair each, used both ways.
TEST(Cli, RsaLargerKeys)
{
    // Keys are printed in base32 here, and --bits must be passed to every later call along with
    // the modulus.
    for (const std::string bits : {"3072", "4096"}) {
        auto key = keyLines(run({"rsa", "keygen", "--bits", bits, "--format", "base32"}).out);
        ASSERT_EQ(key.size(), 3u) << bits;
        const std::vector<std::string> common = {"--bits", bits, "--format", "base32", "--modulus", key["modulus"]};
        auto with = [&](std::vector<std::string> args, const std::vector<std::string>& more) {
            args.insert(args.end(), common.begin(), common.end());
            args.insert(args.end(), more.begin(), more.end());
            return args;
        };
        const CliRun cipher = run(with({"rsa", "encrypt"}, {"--public", key["public"], "--text", bits}));
        EXPECT_EQ(
            run(with({"rsa", "decrypt"}, {"--private", key["private"], "--text", withoutNewline(cipher.out)})).out,
            bits + "\n");
        const CliRun signature = run(with({"rsa", "sign"}, {"--private", key["private"], "--text", bits}));
        EXPECT_EQ(run(with({"rsa", "verify"},
                           {"--public", key["public"], "--text", bits, "--signature", withoutNewline(signature.out)}))
                      .status,
                  0);
    }
}

TEST(Cli, RsaErrors)
{
    // 510 hex digits are 255 bytes, one byte short of the 2048-bit modulus expected by default.
    const std::string shortModulus(510, 'C');
    EXPECT_EQ(run({"rsa"}).status, 2);
    EXPECT_EQ(run({"rsa", "split"}).status, 2);
    EXPECT_EQ(run({"rsa", "keygen", "--bits", "1024"}).status, 2);
    EXPECT_EQ(run({"rsa", "keygen", "--format", "raw"}).status, 2);
    // An unknown --hash is reported as a usage error with status 2 even though the modulus is also
    // wrong. The option check is made before the modulus length is examined.
    EXPECT_EQ(
        run({"rsa", "encrypt", "--modulus", shortModulus, "--public", "010001", "--hash", "md5", "--text", "x"}).status,
        2);
    EXPECT_EQ(run({"rsa", "encrypt", "--public", "010001", "--text", "x"}).status, 2);
    // An engine error: a modulus of the wrong length.
    EXPECT_EQ(run({"rsa", "encrypt", "--modulus", shortModulus, "--public", "010001", "--text", "x"}).status, 1);
}

// The openssl command decrypts what we encrypt and signs what we verify.
TEST(Cli, RsaInteroperatesWithTheOpensslCommand)
{
    char pattern[] = "/tmp/cryvault-rsa-XXXXXX";
    // mkdtemp replaces the XXXXXX in pattern in place and returns it, or null on failure.
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    const std::string dir = made;
    shell("openssl genrsa -out " + dir + "/key.pem 2048");
    std::string modulus = withoutNewline(shell("openssl rsa -in " + dir + "/key.pem -noout -modulus"));
    ASSERT_EQ(modulus.rfind("Modulus=", 0), 0u) << "openssl did not make a key";
    // openssl prints "Modulus=" followed by uppercase hex, and substr(8) removes the
    // eight-character prefix.
    modulus = modulus.substr(8);

    // No --scheme is given. openssl decrypts with OAEP using SHA-256 for both the digest and MGF1,
    // so this expectation requires those to be the CLI's defaults.
    const CliRun cipher = run({"rsa", "encrypt", "--modulus", modulus, "--public", "010001", "--text", "interop"});
    ASSERT_EQ(cipher.status, 0);
    writeHexToFile(withoutNewline(cipher.out), dir + "/cipher.bin");
    EXPECT_EQ(
        shell("openssl pkeyutl -decrypt -inkey " + dir + "/key.pem -in " + dir
              + "/cipher.bin -pkeyopt rsa_padding_mode:oaep -pkeyopt rsa_oaep_md:sha256 -pkeyopt rsa_mgf1_md:sha256"),
        "interop");

    writeFile(dir + "/message.txt", "signed by openssl");
    // openssl signs with PSS and a 20-byte salt. The verify call below passes no --salt-len, so it
    // must accept that salt length. The message is read through --text-file, and the signature is
    // passed as uppercase hex.
    shell("openssl dgst -sha256 -sign " + dir + "/key.pem -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:20 -out "
          + dir + "/sig.bin " + dir + "/message.txt");
    const CliRun verify = run({"rsa", "verify", "--modulus", modulus, "--public", "010001", "--text-file",
                               dir + "/message.txt", "--signature", hexOfFile(dir + "/sig.bin")});
    EXPECT_EQ(verify.status, 0);
    EXPECT_EQ(verify.out, "valid\n");
    // The directory name came from mkdtemp and holds no quote, so single quotes are enough here.
    shell("rm -rf '" + dir + "'");
}
