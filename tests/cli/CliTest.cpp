// Runs the real cryvault-cli binary and checks its output and exit status.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

#ifndef CRYVAULT_CLI_PATH
#error "CRYVAULT_CLI_PATH must name the cryvault-cli binary"
#endif

namespace {

struct CliRun {
    int status;
    std::string out;
};

std::string quoted(const std::string& arg)
{
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

CliRun run(const std::vector<std::string>& args)
{
    std::string command = quoted(CRYVAULT_CLI_PATH);
    for (const auto& arg : args) {
        command += ' ';
        command += quoted(arg);
    }
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {-1, {}};
    std::string out;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        out.append(chunk.data(), got);
    const int raw = pclose(pipe);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
}

// Output of a shell command (stderr dropped).
std::string shell(const std::string& command)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        out.append(chunk.data(), got);
    pclose(pipe);
    return out;
}

std::string withoutNewline(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The three "name: value" lines of rsa keygen.
std::map<std::string, std::string> keyLines(const std::string& out)
{
    std::map<std::string, std::string> lines;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        const auto colon = line.find(": ");
        if (colon != std::string::npos)
            lines[line.substr(0, colon)] = line.substr(colon + 2);
        start = end + 1;
    }
    return lines;
}

std::string hexOfFile(const std::string& path)
{
    std::string hex;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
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

void writeHexToFile(const std::string& hex, const std::string& path)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    writeFile(path, bytes);
}

} // namespace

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

// keygen, then encrypt/decrypt and sign/verify round trips with the printed
// numbers, in two forms and both schemes.
TEST(Cli, RsaRoundTrips)
{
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
        const std::vector<std::string> common = {"--format", form, "--modulus", key["modulus"]};
        auto with = [&](std::vector<std::string> args, const std::vector<std::string>& more) {
            args.insert(args.end(), common.begin(), common.end());
            args.insert(args.end(), more.begin(), more.end());
            return args;
        };
        for (const std::string scheme : {"oaep", "v15"}) {
            const CliRun cipher = run(with({"rsa", "encrypt"}, {"--public", key["public"], "--scheme", scheme,
                                                                 "--text", "caf\xc3\xa9 au lait"}));
            ASSERT_EQ(cipher.status, 0);
            const CliRun plain = run(with({"rsa", "decrypt"}, {"--private", key["private"], "--scheme", scheme,
                                                                "--text", withoutNewline(cipher.out)}));
            EXPECT_EQ(plain.status, 0);
            EXPECT_EQ(plain.out, "caf\xc3\xa9 au lait\n");
        }
        for (const std::string scheme : {"pss", "v15"}) {
            const CliRun signature = run(with({"rsa", "sign"}, {"--private", key["private"], "--scheme", scheme,
                                                                 "--salt-len", "32", "--text", "signed text"}));
            ASSERT_EQ(signature.status, 0);
            const std::string sig = withoutNewline(signature.out);
            const CliRun valid = run(with({"rsa", "verify"}, {"--public", key["public"], "--scheme", scheme,
                                                               "--salt-len", "32", "--text", "signed text",
                                                               "--signature", sig}));
            EXPECT_EQ(valid.status, 0);
            EXPECT_EQ(valid.out, "valid\n");
            const CliRun invalid = run(with({"rsa", "verify"}, {"--public", key["public"], "--scheme", scheme,
                                                                 "--salt-len", "32", "--text", "signed texT",
                                                                 "--signature", sig}));
            EXPECT_EQ(invalid.status, 3);
            EXPECT_EQ(invalid.out, "invalid\n");
        }
    }
}

// The larger key sizes: one key pair each, used both ways.
TEST(Cli, RsaLargerKeys)
{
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
        EXPECT_EQ(run(with({"rsa", "decrypt"}, {"--private", key["private"], "--text", withoutNewline(cipher.out)})).out,
                  bits + "\n");
        const CliRun signature = run(with({"rsa", "sign"}, {"--private", key["private"], "--text", bits}));
        EXPECT_EQ(run(with({"rsa", "verify"}, {"--public", key["public"], "--text", bits, "--signature",
                                               withoutNewline(signature.out)})).status, 0);
    }
}

TEST(Cli, RsaErrors)
{
    const std::string shortModulus(510, 'C');
    EXPECT_EQ(run({"rsa"}).status, 2);
    EXPECT_EQ(run({"rsa", "split"}).status, 2);
    EXPECT_EQ(run({"rsa", "keygen", "--bits", "1024"}).status, 2);
    EXPECT_EQ(run({"rsa", "keygen", "--format", "raw"}).status, 2);
    EXPECT_EQ(run({"rsa", "encrypt", "--modulus", shortModulus, "--public", "010001", "--hash", "md5", "--text", "x"}).status, 2);
    EXPECT_EQ(run({"rsa", "encrypt", "--public", "010001", "--text", "x"}).status, 2);
    // An engine error: a modulus of the wrong length.
    EXPECT_EQ(run({"rsa", "encrypt", "--modulus", shortModulus, "--public", "010001", "--text", "x"}).status, 1);
}

// The openssl command decrypts what we encrypt and signs what we verify.
TEST(Cli, RsaInteroperatesWithTheOpensslCommand)
{
    char pattern[] = "/tmp/cryvault-rsa-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    const std::string dir = made;
    shell("openssl genrsa -out " + dir + "/key.pem 2048");
    std::string modulus = withoutNewline(shell("openssl rsa -in " + dir + "/key.pem -noout -modulus"));
    ASSERT_EQ(modulus.rfind("Modulus=", 0), 0u) << "openssl did not make a key";
    modulus = modulus.substr(8);

    const CliRun cipher = run({"rsa", "encrypt", "--modulus", modulus, "--public", "010001", "--text", "interop"});
    ASSERT_EQ(cipher.status, 0);
    writeHexToFile(withoutNewline(cipher.out), dir + "/cipher.bin");
    EXPECT_EQ(shell("openssl pkeyutl -decrypt -inkey " + dir + "/key.pem -in " + dir +
                    "/cipher.bin -pkeyopt rsa_padding_mode:oaep -pkeyopt rsa_oaep_md:sha256 -pkeyopt rsa_mgf1_md:sha256"),
              "interop");

    writeFile(dir + "/message.txt", "signed by openssl");
    shell("openssl dgst -sha256 -sign " + dir + "/key.pem -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:20 -out " +
          dir + "/sig.bin " + dir + "/message.txt");
    const CliRun verify = run({"rsa", "verify", "--modulus", modulus, "--public", "010001", "--text-file",
                               dir + "/message.txt", "--signature", hexOfFile(dir + "/sig.bin")});
    EXPECT_EQ(verify.status, 0);
    EXPECT_EQ(verify.out, "valid\n");
    shell("rm -rf '" + dir + "'");
}
