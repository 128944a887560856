// Secrets off the command line: every option that carries a secret has a
// twin, --NAME-file FILE, that reads the value from the first line of FILE
// (or of the standard input, "-") and gives exactly what the option gives.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string Key = "key with space 1"; // spaces are the key's own: only the line ending goes
const std::string KeyHex = "000102030405060708090a0b0c0d0e0f";
const std::string Passphrase = " pass phrase ";
const std::string Password = "s3cret pairing";

// A printed result without its newline, to give back as a --text.
std::string result(const CliRun& r)
{
    return r.out.substr(0, r.out.find('\n'));
}

std::string outcome(const CliRun& r)
{
    return std::to_string(r.status) + "\n" + r.out;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A `lan listen` whose password comes from a file, running until the test ends.
class Listener {
public:
    explicit Listener(const std::string& passwordFile)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], STDERR_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl(CRYVAULT_CLI_PATH, CRYVAULT_CLI_PATH, "lan", "listen", "--port", "0", "--announce-port", "0",
                    "--password-file", passwordFile.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string seen;
        char c = 0;
        const std::regex ports("port (\\d+), discovery port (\\d+)\n");
        std::smatch match;
        while (::read(fds[0], &c, 1) == 1) {
            seen += c;
            if (c == '\n' && std::regex_search(seen, match, ports)) {
                m_announcePort = match[2];
                break;
            }
        }
        ::close(fds[0]);
    }
    ~Listener()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& announcePort() const { return m_announcePort; }

private:
    pid_t m_pid = -1;
    std::string m_announcePort;
};

class SecretFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("cryvault-secret-files-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    // name is a name in the folder or a whole path there.
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
    }
    // A path not used before in this test.
    std::string fresh(const std::string& stem) { return path(stem + std::to_string(++m_counter)); }

    fs::path m_dir;
    int m_counter = 0;
};

// One secret option of one verb. result runs the verb with the secret given
// as `secret` (an option and its value, or more) and tells what came of it;
// input is piped to the standard input.
struct SecretCase {
    std::string what;
    std::string option;
    std::string value, wrong;
    std::function<std::string(const std::vector<std::string>& secret, const std::string* input)> result;
};

} // namespace

TEST_F(SecretFiles, FileTwinGivesWhatTheOptionGives)
{
    // What the cases decrypt, open and import, made with the plain options.
    const auto rsa = keyLines(run({"rsa", "keygen"}).out);
    ASSERT_EQ(rsa.size(), 3u);
    const std::vector<std::string> modulus{"--modulus", rsa.at("modulus")};
    const std::string salsaCipher = result(run({"salsa", "encrypt", "--key", Key, "--text", "salsa text"}));
    const std::string rsaCipher = result(
        run({"rsa", "encrypt", "--modulus", rsa.at("modulus"), "--public", rsa.at("public"), "--text", "rsa text"}));
    ASSERT_FALSE(salsaCipher.empty());
    ASSERT_FALSE(rsaCipher.empty());
    const std::string encryptedKey = path("key.pem");
    ASSERT_EQ(run({"rsa", "export", "--modulus", rsa.at("modulus"), "--public", rsa.at("public"), "--private",
                   rsa.at("private"), "--passphrase", Passphrase, "--out", encryptedKey})
                  .status,
              0);
    write("info.txt", "AES\r\nCBC\r\nhexa\r\n128\r\n0123456789abcdef\r\nAB12\r\nC:\\data.bin.enc\r\n");
    write("data.bin.enc", std::string(1000, 'd'));
    const std::vector<std::string> makePackage{
        "package", "make", "--info", path("info.txt"), "--files", path("data.bin.enc"), "--out"};
    const std::string passphrasePackage = path("passphrase.zip");
    ASSERT_EQ(run(makePackage + std::vector<std::string>{passphrasePackage, "--passphrase", Passphrase}).status, 0);
    const std::string recipientPackage = path("recipient.zip");
    ASSERT_EQ(run(makePackage
                  + std::vector<std::string>{recipientPackage, "--recipient-modulus", rsa.at("modulus"),
                                             "--recipient-public", rsa.at("public")})
                  .status,
              0);
    write("password", Password + "\n");
    const Listener listener(path("password"));
    ASSERT_FALSE(listener.announcePort().empty()) << "the listener did not start";

    // Runs args + secret (+ rest) and returns its outcome.
    const auto plainRun = [](const std::vector<std::string>& args, const std::vector<std::string>& rest = {}) {
        return [=](const std::vector<std::string>& secret, const std::string* input) {
            return outcome(run(args + secret + rest, input));
        };
    };
    const std::vector<SecretCase> cases = {
        {"aes encrypt", "key", Key, "key with space 2",
         plainRun({"aes", "encrypt", "--iv", "fedcba9876543210", "--text", "aes text"})},
        {"aes decrypt (hex)", "key-hex", KeyHex, "ff0102030405060708090a0b0c0d0e0f",
         plainRun({"aes", "decrypt", "--iv", "fedcba9876543210", "--text",
                   result(run({"aes", "encrypt", "--key-hex", KeyHex, "--iv", "fedcba9876543210", "--text", "hex"}))})},
        {"gcm encrypt (hex)", "key-hex", KeyHex, "ff0102030405060708090a0b0c0d0e0f",
         plainRun({"gcm", "encrypt", "--iv", "0123456789ab", "--text", "gcm text"})},
        {"speck encrypt", "key", Key, "key with space 2",
         plainRun({"speck", "encrypt", "--iv", "01234567", "--text", "speck text"})},
        {"salsa decrypt", "key", Key, "key with space 2", plainRun({"salsa", "decrypt", "--text", salsaCipher})},
        {"rsa decrypt", "private", rsa.at("private"), rsa.at("public"),
         plainRun({"rsa", "decrypt", "--modulus", rsa.at("modulus"), "--text", rsaCipher})},
        {"rsa sign", "private", rsa.at("private"), rsa.at("public"),
         plainRun({"rsa", "sign", "--scheme", "v15", "--modulus", rsa.at("modulus"), "--text", "signed"})},
        {"rsa import", "passphrase", Passphrase, "pass phrase", plainRun({"rsa", "import", "--in", encryptedKey})},
        // Outputs that are new every time are read back with the plain options.
        {"rsa export", "passphrase", Passphrase, "pass phrase",
         [&](const std::vector<std::string>& secret, const std::string* input) {
             const std::string out = fresh("export.pem");
             const CliRun exported = run(std::vector<std::string>{"rsa", "export", "--public", rsa.at("public"),
                                                                  "--private", rsa.at("private"), "--out", out}
                                             + modulus + secret,
                                         input);
             if (exported.status != 0)
                 return outcome(exported);
             return outcome(run({"rsa", "import", "--in", out, "--passphrase", Passphrase}));
         }},
        {"rsa export (private)", "private", rsa.at("private"), rsa.at("public"),
         [&](const std::vector<std::string>& secret, const std::string* input) {
             const std::string out = fresh("export.pem");
             const CliRun exported =
                 run(std::vector<std::string>{"rsa", "export", "--public", rsa.at("public"), "--out", out} + modulus
                         + secret,
                     input);
             if (exported.status != 0)
                 return outcome(exported);
             return outcome(run({"rsa", "import", "--in", out}));
         }},
        {"package make", "passphrase", Passphrase, "pass phrase",
         [&](const std::vector<std::string>& secret, const std::string* input) {
             const std::string package = fresh("made.zip");
             const CliRun made = run(makePackage + std::vector<std::string>{package} + secret, input);
             if (made.status != 0)
                 return outcome(made);
             return outcome(
                 run({"package", "open", "--in", package, "--to", fresh("made"), "--passphrase", Passphrase}));
         }},
        {"package open", "passphrase", Passphrase, "pass phrase",
         [&](const std::vector<std::string>& secret, const std::string* input) {
             return outcome(
                 run(std::vector<std::string>{"package", "open", "--in", passphrasePackage, "--to", fresh("opened")}
                         + secret,
                     input));
         }},
        {"package open (private)", "private", rsa.at("private"), rsa.at("public"),
         [&](const std::vector<std::string>& secret, const std::string* input) {
             return outcome(
                 run(std::vector<std::string>{"package", "open", "--in", recipientPackage, "--to", fresh("opened")}
                         + modulus + secret,
                     input));
         }},
        {"lan discover", "password", Password, "another password",
         plainRun({"lan", "discover", "--announce-port", listener.announcePort(), "--address", "127.0.0.1", "--timeout",
                   "1"})},
    };

    for (const SecretCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string option = "--" + c.option, twin = option + "-file";
        const std::string expected = c.result({option, c.value}, nullptr);
        ASSERT_EQ(expected.substr(0, 2), "0\n") << expected;
        // The value matters: a different one gives something else.
        EXPECT_NE(c.result({option, c.wrong}, nullptr), expected);
        const std::string file = fresh("secret");
        write(file, c.value + "\na second line is not read\n");
        EXPECT_EQ(c.result({twin, file}, nullptr), expected) << "file";
        const std::string piped = c.value + "\n";
        EXPECT_EQ(c.result({twin, "-"}, &piped), expected) << "standard input";
        // Both forms at once are a usage error.
        EXPECT_EQ(c.result({option, c.value, twin, file}, nullptr).substr(0, 2), "2\n");
        EXPECT_EQ(c.result({twin, file, option, c.value}, nullptr).substr(0, 2), "2\n");
    }
}

// Only the line ending goes, LF or CR LF, and a last line needs none;
// whatever else the line holds is the secret's.
TEST_F(SecretFiles, FirstLineWithoutItsEnding)
{
    const std::vector<std::string> encrypt{"aes", "encrypt", "--iv", "fedcba9876543210", "--text", "aes text"};
    const std::string expected = outcome(run(encrypt + std::vector<std::string>{"--key", Key}));
    ASSERT_EQ(expected.substr(0, 2), "0\n");
    for (const std::string& content :
         {Key + "\n", Key + "\r\n", Key, Key + "\nsecond line\n", Key + "\r\nsecond\r\n"}) {
        const std::string file = fresh("key");
        write(file, content);
        EXPECT_EQ(outcome(run(encrypt + std::vector<std::string>{"--key-file", file})), expected) << content;
    }
    // A carriage return without a line feed, and blanks, belong to the key.
    for (const std::string& content : {Key.substr(0, 15) + "\r", " " + Key.substr(1) + "\n"}) {
        const std::string file = fresh("key");
        write(file, content);
        const std::string withFile = outcome(run(encrypt + std::vector<std::string>{"--key-file", file}));
        EXPECT_EQ(withFile.substr(0, 2), "0\n") << content;
        EXPECT_NE(withFile, expected) << content;
    }
}

// A secret file that cannot be read is a failure with its message; the
// standard input gives one secret and is not the input as well.
TEST_F(SecretFiles, UnreadableAndAmbiguousSecretFiles)
{
    write("plain", "plain");
    write("key", Key + "\n");
    const std::string input = Key + "\n";
    EXPECT_EQ(run({"aes", "encrypt", "--key-file", path("missing"), "--text", "x"}).status, 1);
    EXPECT_EQ(run({"aes", "encrypt", "--key-file", m_dir.string(), "--text", "x"}).status, 1);
    EXPECT_EQ(run({"aes", "encrypt", "--key-file", "-", "--in", "-", "--out", path("out")}, &input).status, 2);
    EXPECT_EQ(run({"rsa", "export", "--modulus", "00", "--public", "03", "--private-file", "-", "--passphrase-file",
                   "-", "--out", path("key.pem")},
                  &input)
                  .status,
              2);
    EXPECT_EQ(run({"aes", "encrypt", "--key-file", path("key"), "--key-file", path("key"), "--text", "x"}).status, 2);
    // A twin exists only for a secret the verb takes.
    EXPECT_EQ(run({"aes", "encrypt", "--key", Key, "--iv-file", path("key"), "--text", "x"}).status, 2);
    EXPECT_EQ(run({"sha3", "hash", "--key-file", path("key"), "--text", "x"}).status, 2);
    EXPECT_FALSE(fs::exists(m_dir / "out"));
    EXPECT_FALSE(fs::exists(m_dir / "key.pem"));
    // The key of a file equals the one on the command line, read from a
    // named input as from text.
    EXPECT_EQ(run({"aes", "encrypt", "--key-file", "-", "--iv", "fedcba9876543210", "--in", path("plain"), "--out",
                   path("out")},
                  &input)
                  .status,
              0);
    EXPECT_EQ(run({"aes", "decrypt", "--key", Key, "--iv", "fedcba9876543210", "--in", path("out"), "--out", "-"}).out,
              "plain");
}

// Every command that takes a secret says in its help that others can see
// the plain option, and names the twin.
TEST_F(SecretFiles, HelpNamesTheTwinsAndWhyTheyExist)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
        {"aes", {"--key-file FILE", "--key-hex-file FILE"}},
        {"gcm", {"--key-file FILE", "--key-hex-file FILE"}},
        {"speck", {"--key-file FILE", "--key-hex-file FILE"}},
        {"salsa", {"--key-file FILE", "--key-hex-file FILE"}},
        {"rsa", {"--private-file FILE", "--passphrase-file FILE"}},
        {"package", {"--private-file FILE", "--passphrase-file FILE"}},
        {"lan", {"--password-file FILE"}},
    };
    for (const auto& [command, twins] : commands) {
        std::string help = run({command, "--help"}).out;
        // Lines are wrapped: the words count, not where the lines break.
        help = std::regex_replace(help, std::regex("\n +"), " ");
        EXPECT_NE(help.find("Other users of this machine can see"), std::string::npos) << command << "\n" << help;
        for (const std::string& twin : twins)
            EXPECT_NE(help.find(twin), std::string::npos) << command << ": " << twin << "\n" << help;
    }
}
