// The command line at its edges: values outside their set, binary additional
// data, the standard streams, failed writes and long outputs.
#include "CliRunner.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The current process's environment, passed on unchanged to the spawned command line tool.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Path of the built command line tool, supplied at compile time; the shell and posix_spawn runs
// use it directly.
const std::string Cli = CRYVAULT_CLI_PATH;
const std::string Key = "0123456789abcdef";

// Result of shell(): the exit status, or -1 when the pipe could not be opened or the command did
// not exit normally.
struct ShellRun {
    int status;
    std::string out; // standard output, or both streams with bothStreams
};

// Runs a shell command line; its exit status and what it printed.
ShellRun shell(const std::string& command, bool bothStreams = false)
{
    // Standard error is discarded unless bothStreams merges it into the captured text, which lets
    // tests search error messages.
    FILE* pipe = popen((command + (bothStreams ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (!pipe)
        return {-1, {}};
    std::string out;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    // Reads until end of stream in 4096-byte chunks, so output of any size is collected whole.
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        out.append(chunk.data(), got);
    const int raw = pclose(pipe);
    // A command killed by a signal reports -1, which no test expects as a status.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
}

// Upper-case hex, high nibble first: byte 0xAB becomes "AB"; the tests compare this with the
// tool's default text output.
std::string hex(const std::string& bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        text += "0123456789ABCDEF"[c >> 4];
        text += "0123456789ABCDEF"[c & 15];
    }
    return text;
}

// AES-128-GCM by OpenSSL: cipher text and 16-byte tag.
std::pair<std::string, std::string> opensslGcm(const std::string& key, const std::string& iv, const std::string& aad,
                                               const std::string& plain)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string cipher(plain.size(), '\0'), tag(16, '\0');
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_gcm(), nullptr, nullptr, nullptr);
    // The IV length is set before the key and IV are given, so the 12-byte IV, or any other
    // length, is taken as is.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr);
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                       reinterpret_cast<const unsigned char*>(iv.data()));
    // With no output buffer this call feeds the additional data only; it has to come before the
    // plain text.
    EVP_EncryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                      static_cast<int>(aad.size()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &n,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    // GCM yields no further cipher bytes here; the call completes the tag, which is read only
    // after it.
    EVP_EncryptFinal_ex(ctx, nullptr, &n);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
    EVP_CIPHER_CTX_free(ctx);
    return {cipher, tag};
}

// Same scratch-folder fixture as the aes tests, with its own folder name so the two suites do not
// share files.
class CliEdges : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("cryvault-cli-edges-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path m_dir;
};

} // namespace

// Every value outside its allowed set is a usage error, in every verb that
// takes it, and not an engine error.
TEST(CliValues, OutOfRangeValuesAreUsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {"sha3", "hash", "--bits", "100", "--text", "x"},
        {"sha3", "hash", "--bits", "0", "--text", "x"},
        {"sha3", "hash", "--xof", "--bits", "12", "--text", "x"},
        {"gcm", "encrypt", "--key", Key, "--tag-bits", "100", "--text", "x"},
        {"gcm", "decrypt", "--key", Key, "--tag-bits", "100", "--text", "00"},
        {"gcm", "encrypt", "--key", Key, "--tag-bits", "0", "--text", "x"},
        {"speck", "encrypt", "--key-words", "2", "--word-bits", "32", "--key", Key, "--text", "x"},
        {"speck", "decrypt", "--key-words", "2", "--key", Key, "--text", "00"},
        {"speck", "encrypt", "--key-words", "4", "--word-bits", "48", "--key", "0123456789abcdef01234567", "--text",
         "x"},
        {"speck", "decrypt", "--key-words", "3", "--word-bits", "16", "--key", "012345", "--text", "00"},
        {"rsa", "keygen", "--bits", "100"},
        {"rsa", "encrypt", "--bits", "100", "--modulus", "C1", "--public", "010001", "--text", "x"},
        {"rsa", "decrypt", "--bits", "100", "--modulus", "C1", "--private", "03", "--text", "00"},
        {"rsa", "sign", "--bits", "100", "--modulus", "C1", "--private", "03", "--text", "x"},
        {"rsa", "verify", "--bits", "100", "--modulus", "C1", "--public", "010001", "--text", "x", "--signature", "00"},
        {"aes", "encrypt", "--keylen", "100", "--key", Key, "--text", "x"},
        {"salsa", "encrypt", "--keylen", "100", "--key", Key, "--text", "x"},
        {"salsa", "encrypt", "--legacy-counters", "--key", Key, "--text", "x"},
        {"random", "--len", "-1"},
    };
    for (const auto& args : cases) {
        std::string line;
        // Joins the arguments into one line so a failing case is named in the message.
        for (const auto& arg : args)
            line += arg + " ";
        EXPECT_EQ(run(args).status, 2) << line;
    }
    // The values next to them work.
    EXPECT_EQ(run({"sha3", "hash", "--bits", "224", "--text", "x"}).status, 0);
    // 16 output bits are 2 bytes, printed as 4 hex characters plus a newline: 5.
    EXPECT_EQ(run({"sha3", "hash", "--xof", "--bits", "16", "--text", "x"}).out.size(), 5u);
    EXPECT_EQ(run({"gcm", "encrypt", "--key", Key, "--tag-bits", "8", "--text", "x"}).status, 0);
    EXPECT_EQ(run({"speck", "encrypt", "--key-words", "2", "--word-bits", "64", "--key", Key, "--text", "x"}).status,
              0);
}

// Legacy counters still decrypt; they only refuse to encrypt.
TEST(CliValues, LegacyCountersDecryptOnly)
{
    const CliRun sealed = run({"salsa", "encrypt", "--key", Key, "--text", "x"});
    ASSERT_EQ(sealed.status, 0);
    const std::string text = sealed.out.substr(0, sealed.out.size() - 1);
    // Only the exit status is checked: the legacy flag is accepted when decrypting text sealed
    // without it.
    EXPECT_EQ(run({"salsa", "decrypt", "--legacy-counters", "--key", Key, "--text", text}).status, 0);
}

// A binary file of additional data is authenticated byte for byte, in the
// text form and in the file form: the tag is the one OpenSSL computes.
TEST_F(CliEdges, AadFileBytesAreTakenUnchanged)
{
    std::string aad;
    for (int i = 0; i < 256; ++i)
        aad.push_back(static_cast<char>(i));
    // All 256 byte values, then bytes that are not valid UTF-8, so any text conversion of the file
    // would change the tag.
    aad += "\xC3\x28\xFF\xFE\x80 not UTF-8 \xE2\x82";
    write("aad.bin", aad);
    const std::string ivHex = "000102030405060708090A0B", plain = "hello, world";
    // Built with an explicit length of 12 because the first byte is zero and would end a C string.
    const std::string iv(std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B", 12));
    const auto [cipher, tag] = opensslGcm(Key, iv, aad, plain);

    const CliRun text =
        run({"gcm", "encrypt", "--key", Key, "--iv-hex", ivHex, "--aad-file", path("aad.bin"), "--text", plain});
    ASSERT_EQ(text.status, 0);
    // The text form prints the cipher text followed by the tag as one hex string.
    EXPECT_EQ(text.out, hex(cipher + tag) + "\n");
    const CliRun back = run({"gcm", "decrypt", "--key", Key, "--iv-hex", ivHex, "--aad-file", path("aad.bin"), "--text",
                             hex(cipher + tag)});
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.out, plain + "\n");

    write("plain", plain);
    ASSERT_EQ(run({"gcm", "encrypt", "--key", Key, "--iv-hex", ivHex, "--aad-file", path("aad.bin"), "--in",
                   path("plain"), "--out", path("plain.enc"), "--tag", path("plain.tag")})
                  .status,
              0);
    // The file form splits the same result: cipher bytes go to --out and the 16-byte tag to --tag.
    EXPECT_EQ(read("plain.enc"), cipher);
    EXPECT_EQ(read("plain.tag"), tag);
    // The text given with --aad is still its UTF-8 bytes.
    const auto [cipher2, tag2] = opensslGcm(Key, iv, "caf\xC3\xA9", plain);
    EXPECT_EQ(run({"gcm", "encrypt", "--key", Key, "--iv-hex", ivHex, "--aad", "caf\xC3\xA9", "--text", plain}).out,
              hex(cipher2 + tag2) + "\n");
}

// A result that cannot be written is a failure, whichever verb made it.
TEST_F(CliEdges, FailedWriteToStandardOutputExitsWithOne)
{
    write("plain", std::string(100000, 'p'));
    // Large enough to be read ahead and written behind on threads of their own.
    write("large", std::string((3 << 20) + 5, 'l'));
    const std::vector<std::string> commands = {
        "sha3 hash --text abc",
        "aes encrypt --key " + Key + " --text abc",
        "aes encrypt --key " + Key + " --in " + path("plain") + " --out -",
        "speck encrypt --key " + Key + " --in " + path("plain") + " --out -",
        "aes encrypt --mode ctr --key " + Key + " --in " + path("large") + " --out -",
        "salsa encrypt --key " + Key + " --in " + path("large") + " --out -",
        "gcm encrypt --key " + Key + " --in " + path("large") + " --out - --tag " + path("large.tag"),
        "random --len 100000",
        "convert --from hexa --to base64 414243",
        "--version",
    };
    for (const auto& command : commands) {
        // Writes to /dev/full fail as if the device were full; the redirection sits inside the
        // parentheses so the appended 2>&1 still captures the tool's error message.
        const ShellRun full = shell("(" + Cli + " " + command + " > /dev/full)", true);
        EXPECT_EQ(full.status, 1) << command;
        EXPECT_NE(full.out.find("write"), std::string::npos) << command << ": " << full.out;
        // The same command into /dev/null must succeed, showing the failure above comes from the
        // write alone.
        EXPECT_EQ(shell(Cli + " " + command + " > /dev/null").status, 0) << command;
    }
}

// "--in -" reads the standard input (a pipe or a redirected file) and
// "--out -" writes the standard output, so the verbs chain.
TEST_F(CliEdges, StandardStreams)
{
    std::string plain;
    for (int i = 0; i < 300000; ++i)
        plain.push_back(static_cast<char>(i * 7 + i / 256));
    write("plain", plain);
    for (const std::string engine : {"aes", "speck", "salsa"}) {
        const std::string k = " --key " + Key + " ";
        // Encrypts from a pipe into a pipe that decrypts with the same key; the status is that of
        // the pipeline's last command.
        const ShellRun chained = shell("cat " + path("plain") + " | " + Cli + " " + engine + " encrypt" + k
                                       + "--in - --out - | " + Cli + " " + engine + " decrypt" + k + "--in - --out -");
        EXPECT_EQ(chained.status, 0) << engine;
        // Comparing as a bool keeps a failure from printing 300000 bytes; the size is printed
        // instead.
        EXPECT_EQ(chained.out == plain, true) << engine << ": " << chained.out.size() << " bytes";
        const ShellRun redirected =
            shell(Cli + " " + engine + " encrypt" + k + "--in - --out " + path("x.enc") + " < " + path("plain"));
        EXPECT_EQ(redirected.status, 0);
        EXPECT_EQ(run({engine, "decrypt", "--key", Key, "--in", path("x.enc"), "--out", "-"}).out == plain, true)
            << engine;
    }
    // printf adds no newline, so the decrypted output is exactly the eight bytes given.
    const ShellRun gcm = shell("printf 'gcm data' | " + Cli + " gcm encrypt --key " + Key + " --in - --out "
                               + path("g.enc") + " --tag " + path("g.tag"));
    EXPECT_EQ(gcm.status, 0);
    EXPECT_EQ(run({"gcm", "decrypt", "--key", Key, "--in", path("g.enc"), "--out", "-", "--tag", path("g.tag")}).out,
              "gcm data");
    EXPECT_EQ(shell("printf abc | " + Cli + " sha3 hash --in -").out, run({"sha3", "hash", "--text", "abc"}).out);
    // An empty standard input is an empty input.
    EXPECT_EQ(shell(Cli + " sha3 hash --in - < /dev/null").out, run({"sha3", "hash", "--text", ""}).out);
}

// random --len writes as it goes: every form has the length of one encoding
// of N bytes, across the chunk boundaries, with padding only at the end.
TEST(CliRandom, OutputOfEveryLengthAndForm)
{
    // Expected length and character set of one encoding; the length rounds up to whole groups of 3
    // bytes for base64 and 5 for base32.
    struct Form {
        const char* name;
        std::size_t (*length)(std::size_t);
        std::string alphabet;
    };
    const Form forms[] = {
        {"hexa", [](std::size_t n) { return 2 * n; }, "0123456789ABCDEF"},
        {"base64", [](std::size_t n) { return 4 * ((n + 2) / 3); },
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
        {"base32", [](std::size_t n) { return 8 * ((n + 4) / 5); }, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"},
    };
    for (const Form& form : forms)
        for (const std::size_t n : {0u, 1u, 61439u, 61440u, 61441u, 122881u}) {
            const CliRun r = run({"random", "--len", std::to_string(n), "--format", form.name});
            ASSERT_EQ(r.status, 0);
            // One trailing newline follows the encoding; e.g. n = 1 is 2 hex, 4 base64 or 8 base32
            // characters, then the newline.
            ASSERT_EQ(r.out.size(), form.length(n) + 1) << form.name << " " << n;
            const std::string body = r.out.substr(0, r.out.size() - 1);
            // Only the "=" of the end fall outside the alphabet.
            const std::size_t padding = body.size() - (body.find_last_not_of('=') + 1);
            // Six is the most base32 needs, for one leftover byte (8 characters, 2 of them data);
            // base64 needs at most 2.
            EXPECT_LE(padding, 6u);
            // With padding, the first character outside the alphabet must be the first "=";
            // without padding, there must be none.
            EXPECT_EQ(body.find_first_not_of(form.alphabet), padding == 0 ? std::string::npos : body.size() - padding)
                << form.name << " " << n;
        }
    // Random: two runs differ.
    EXPECT_NE(run({"random", "--len", "32"}).out, run({"random", "--len", "32"}).out);
}

// 64 MiB of base32 pass through a few megabytes of memory (the whole text
// held at once would need some 600 MB).
TEST(CliRandom, LongOutputKeepsMemoryFlat)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to /dev/null, so nothing outside the tool holds the text it
    // writes.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // 64 << 20 is 67108864 bytes of random data.
    std::vector<std::string> args = {Cli, "random", "--len", std::to_string(64 << 20), "--format", "base32"};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so Cli has to be a usable path itself.
    ASSERT_EQ(posix_spawn(&pid, Cli.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    // wait4 both reaps the child and returns its resource use, including its peak resident set.
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    RecordProperty("max_rss_kib", static_cast<int>(usage.ru_maxrss));
    // ru_maxrss is read as KiB, so the limit is 48 MiB.
    EXPECT_LT(usage.ru_maxrss, 48 * 1024) << "KiB";
}

// --text-file on a folder says so; on a pipe it reads what comes.
TEST_F(CliEdges, TextFileOnAFolderOrAPipe)
{
    // The folder path is passed as the text file; the merged streams carry the message.
    const ShellRun folder = shell(Cli + " sha3 hash --text-file " + m_dir.string(), true);
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.out.find("is a folder"), std::string::npos) << folder.out;
    // /dev/stdin is the pipe from printf; its three bytes must hash as the text abc does.
    const ShellRun piped = shell("printf abc | " + Cli + " sha3 hash --text-file /dev/stdin");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, run({"sha3", "hash", "--text", "abc"}).out);
}

// A PKCS#1 v1.5 cipher text that does not decrypt is reported as v1.5.
TEST(CliRsa, FailedDecryptionNamesItsScheme)
{
    const CliRun keygen = run({"rsa", "keygen"});
    ASSERT_EQ(keygen.status, 0);
    std::map<std::string, std::string> key;
    std::size_t start = 0;
    // Splits the keygen output into lines of the form name: value; the name is the text before the
    // colon and the value the text after the first space.
    while (start < keygen.out.size()) {
        const std::size_t end = keygen.out.find('\n', start);
        const std::string line = keygen.out.substr(start, end - start);
        key[line.substr(0, line.find(':'))] = line.substr(line.find(' ') + 1);
        // A last line with no newline ends the loop at the end of the output.
        start = end == std::string::npos ? keygen.out.size() : end + 1;
    }
    const std::string garbage(512, '5');
    // The same key and the same cipher text go to both schemes, so only --scheme differs between
    // the two runs.
    const std::string common = " --modulus " + key["modulus"] + " --private " + key["private"] + " --text " + garbage;
    const ShellRun v15 = shell(Cli + " rsa decrypt --scheme v15" + common, true);
    EXPECT_EQ(v15.status, 1);
    EXPECT_NE(v15.out.find("PKCS#1 v1.5"), std::string::npos) << v15.out;
    // The v1.5 failure must not mention OAEP at all.
    EXPECT_EQ(v15.out.find("OAEP"), std::string::npos) << v15.out;
    const ShellRun oaep = shell(Cli + " rsa decrypt --scheme oaep" + common, true);
    EXPECT_EQ(oaep.status, 1);
    EXPECT_NE(oaep.out.find("OAEP"), std::string::npos) << oaep.out;
}
