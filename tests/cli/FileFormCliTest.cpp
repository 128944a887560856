// The engine verbs' file form, run for real: roles that name one file,
// outputs that appear whole or not at all (even under kill -9), and outputs
// and inputs that are not regular files.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string Key = "0123456789abcdef";

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}
const std::string Iv = "fedcba9876543210";

// Reads a FIFO on a thread while a writer runs. The test holds a write end
// of its own until the writer is done, so a writer that never opens the FIFO
// (or replaces it) ends the read with what arrived instead of hanging it.
class FifoReader {
public:
    explicit FifoReader(const std::string& path)
    {
        m_read = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        m_hold = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        ::fcntl(m_read, F_SETFL, ::fcntl(m_read, F_GETFL) & ~O_NONBLOCK);
        m_thread = std::thread([this] {
            char chunk[65536];
            ssize_t got = 0;
            while ((got = ::read(m_read, chunk, sizeof chunk)) > 0)
                m_received.append(chunk, static_cast<std::size_t>(got));
        });
    }
    // Call once the writer has ended.
    std::string finish()
    {
        ::close(m_hold);
        m_thread.join();
        ::close(m_read);
        return m_received;
    }

private:
    int m_read = -1, m_hold = -1;
    std::thread m_thread;
    std::string m_received;
};

class FileFormCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("cryvault-cli-fileform-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "sub");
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
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_dir))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path m_dir;
};

// A cryvault-cli run whose progress on stderr the test watches, so that it
// can be interrupted in the middle of its work.
class WatchedRun {
public:
    WatchedRun(const std::vector<std::string>& args, bool namedTemporaries)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipeFds[1], STDERR_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            if (namedTemporaries)
                ::setenv("CRYVAULT_NAMED_TEMPORARIES", "1", 1);
            std::vector<char*> argv{const_cast<char*>(CRYVAULT_CLI_PATH)};
            for (const auto& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(CRYVAULT_CLI_PATH, argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        m_stderr = pipeFds[0];
    }
    ~WatchedRun()
    {
        if (m_stderr >= 0)
            ::close(m_stderr);
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Reads the progress bar until it shows a percentage in [from, to].
    // False when the run ends (or shows more) first.
    bool waitForProgress(int from, int to)
    {
        std::string seen;
        char c = 0;
        while (::read(m_stderr, &c, 1) == 1) {
            seen += c;
            if (c != '%' || seen.size() < 4)
                continue;
            const int percent = std::atoi(seen.substr(seen.size() - 4, 3).c_str());
            if (percent > to)
                return false;
            if (percent >= from)
                return true;
        }
        return false;
    }

    // Sends signal and returns the signal that ended the run (0: it exited).
    int stopWith(int signal)
    {
        ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_reaped = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

private:
    pid_t m_pid = -1;
    int m_stderr = -1;
    bool m_reaped = false;
};

} // namespace

// Any two of a verb's files naming one file are refused with exit 1 before
// anything is written, however the second name is spelt.
TEST_F(FileFormCli, SameFileIsRefusedUnderEverySpelling)
{
    const std::string victimBytes(5000, 'v');
    write("victim", victimBytes);
    write("other", std::string(64, 'o'));
    write("other.tag", std::string(16, 't'));
    fs::create_symlink("victim", m_dir / "link");
    fs::create_hard_link(m_dir / "victim", m_dir / "hard");
    const std::vector<std::pair<std::string, std::string>> spellings = {
        {"same name", path("victim")},
        {"symlink", path("link")},
        {"dir/../file", path("sub/../victim")},
        {"hard link", path("hard")},
    };
    // V is the victim, A its other spelling.
    const std::vector<std::vector<std::string>> cases = {
        {"aes", "encrypt", "--key", Key, "--in", "V", "--out", "A"},
        {"aes", "decrypt", "--key", Key, "--in", "V", "--out", "A"},
        {"gcm", "encrypt", "--key", Key, "--in", "V", "--out", "A", "--tag", path("t")},
        {"gcm", "encrypt", "--key", Key, "--in", path("other"), "--out", "V", "--tag", "A"},
        {"gcm", "encrypt", "--key", Key, "--in", "V", "--out", path("o"), "--tag", "A"},
        {"gcm", "encrypt", "--key", Key, "--in", path("other"), "--out", "A", "--tag", path("t"), "--aad-file", "V"},
        {"gcm", "encrypt", "--key", Key, "--in", "V", "--out", path("o"), "--tag", path("t"), "--aad-file", "A"},
        {"gcm", "decrypt", "--key", Key, "--in", path("other"), "--out", "A", "--tag", "V"},
        {"gcm", "decrypt", "--key", Key, "--in", path("other"), "--out", "A", "--tag", path("other.tag"), "--aad-file",
         "V"},
        {"gcm", "decrypt", "--key", Key, "--in", "V", "--out", "A", "--tag", path("other.tag")},
        {"speck", "encrypt", "--key", Key, "--in", "V", "--out", "A"},
        {"speck", "decrypt", "--key", Key, "--in", "V", "--out", "A"},
        {"salsa", "encrypt", "--key", Key, "--in", "V", "--out", "A"},
        {"salsa", "decrypt", "--key", Key, "--in", "V", "--out", "A"},
    };
    const std::vector<std::string> before = names();
    for (const auto& c : cases) {
        for (const auto& [spelling, alias] : spellings) {
            std::vector<std::string> args = c;
            std::string shown;
            for (auto& arg : args) {
                if (arg == "V")
                    arg = path("victim");
                else if (arg == "A")
                    arg = alias;
                shown += " " + fs::path(arg).filename().string();
            }
            EXPECT_EQ(run(args).status, 1) << shown << " (" << spelling << ")";
            EXPECT_EQ(read("victim"), victimBytes) << shown << " (" << spelling << ")";
            EXPECT_EQ(names(), before) << shown << " (" << spelling << ")";
        }
    }
}

// kill -9 in the middle of a large decryption: the output had no name while
// it was written, so nothing is left beside the target, and an older file of
// the target's name is as it was.
TEST_F(FileFormCli, KilledDecryptionLeavesNothingBehind)
{
    {
        std::ofstream out(m_dir / "plain", std::ios::binary);
        const std::string block(1 << 20, 'k');
        for (int i = 0; i < 160; ++i)
            out << block;
    }
    ASSERT_EQ(run({"aes", "encrypt", "--mode", "ctr", "--key", Key, "--in", path("plain"), "--out", path("plain.enc")})
                  .status,
              0);
    fs::remove(m_dir / "plain");
    for (const bool existing : {false, true}) {
        if (existing)
            write("plain.dec", "older");
        const std::vector<std::string> before = names();
        WatchedRun decrypting({"aes", "decrypt", "--mode", "ctr", "--key", Key, "--in", path("plain.enc"), "--out",
                               path("plain.dec"), "--progress"},
                              false);
        ASSERT_TRUE(decrypting.waitForProgress(5, 90)) << "the decryption ended before it could be killed";
        EXPECT_EQ(names(), before); // no temporary name while it runs
        EXPECT_EQ(decrypting.stopWith(SIGKILL), SIGKILL);
        EXPECT_EQ(names(), before);
        if (existing) {
            EXPECT_EQ(read("plain.dec"), "older");
        }
    }
}

// Where the file system has no unnamed files, the named temporary beside the
// target is removed when the run is interrupted (SIGINT, SIGTERM).
TEST_F(FileFormCli, InterruptedRunRemovesItsNamedTemporary)
{
    {
        std::ofstream out(m_dir / "plain", std::ios::binary);
        const std::string block(1 << 20, 'n');
        for (int i = 0; i < 160; ++i)
            out << block;
    }
    for (const int signal : {SIGTERM, SIGINT}) {
        const std::vector<std::string> before = names();
        WatchedRun encrypting({"aes", "encrypt", "--mode", "ctr", "--key", Key, "--in", path("plain"), "--out",
                               path("plain.enc"), "--progress"},
                              true);
        ASSERT_TRUE(encrypting.waitForProgress(5, 90)) << "the encryption ended before it could be stopped";
        EXPECT_EQ(names().size(), before.size() + 1); // the named temporary
        EXPECT_EQ(encrypting.stopWith(signal), signal);
        EXPECT_EQ(names(), before);
    }
    // And a run that completes with named temporaries leaves just its output.
    EXPECT_EQ(::setenv("CRYVAULT_NAMED_TEMPORARIES", "1", 1), 0);
    write("small", "small");
    EXPECT_EQ(run({"salsa", "encrypt", "--key", Key, "--in", path("small"), "--out", path("small.enc")}).status, 0);
    ::unsetenv("CRYVAULT_NAMED_TEMPORARIES");
    EXPECT_EQ(read("small.enc").size(), 8u + 5u);
    EXPECT_EQ(names(), (std::vector<std::string>{"plain", "small", "small.enc", "sub"}));
}

// What the output is decides how it is written: a replaced file keeps its
// permission bits; a symlink has its target replaced; a FIFO and the
// standard output ("-") get the same bytes a regular file would hold.
TEST_F(FileFormCli, OutputsThatAreNotPlainNewFiles)
{
    write("plain", std::string(200000, 'x'));
    const std::vector<std::string> encrypt = {"aes", "encrypt", "--key",       Key,    "--iv",
                                              Iv,    "--in",    path("plain"), "--out"};
    auto encryptTo = [&](const std::string& out) {
        std::vector<std::string> args = encrypt;
        args.push_back(out);
        return run(args);
    };
    ASSERT_EQ(encryptTo(path("regular")).status, 0);
    const std::string expected = read("regular");
    ASSERT_EQ(expected.size(), 200000u + 16u);

    write("private", "old");
    ASSERT_EQ(::chmod(path("private").c_str(), 0600), 0);
    EXPECT_EQ(encryptTo(path("private")).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(path("private").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read("private"), expected);

    write("sub/real", "old");
    fs::create_symlink("sub/real", m_dir / "link");
    EXPECT_EQ(encryptTo(path("link")).status, 0);
    EXPECT_TRUE(fs::is_symlink(m_dir / "link"));
    EXPECT_EQ(read("sub/real"), expected);

    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    FifoReader reader(path("fifo"));
    EXPECT_EQ(encryptTo(path("fifo")).status, 0);
    EXPECT_EQ(reader.finish(), expected);
    EXPECT_TRUE(fs::is_fifo(m_dir / "fifo"));

    const CliRun toStdout = encryptTo("-");
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_EQ(toStdout.out, expected);
    EXPECT_FALSE(fs::exists(m_dir / "-"));
}

// The standard output cannot take back bytes: GCM shows a plain text there
// only after its tag matched.
TEST_F(FileFormCli, GcmToStandardOutputShowsOnlyAuthenticText)
{
    write("plain", std::string(70000, 'g'));
    ASSERT_EQ(
        run({"gcm", "encrypt", "--key", Key, "--in", path("plain"), "--out", path("enc"), "--tag", path("tag")}).status,
        0);
    const CliRun good = run({"gcm", "decrypt", "--key", Key, "--in", path("enc"), "--out", "-", "--tag", path("tag")});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.out, read("plain"));
    std::string tag = read("tag");
    tag[0] ^= 1;
    write("bad.tag", tag);
    const CliRun bad =
        run({"gcm", "decrypt", "--key", Key, "--in", path("enc"), "--out", "-", "--tag", path("bad.tag")});
    EXPECT_EQ(bad.status, 3);
    EXPECT_EQ(bad.out, "");
}

// A new cipher text never sits beside an old tag: a GCM encryption whose tag
// cannot be written leaves the older cipher text in place.
TEST_F(FileFormCli, GcmOutputsAreCommittedTogether)
{
    write("plain", "plain text");
    write("enc", "older cipher");
    fs::create_directories(m_dir / "tag" / "inside"); // a file cannot replace it
    EXPECT_EQ(
        run({"gcm", "encrypt", "--key", Key, "--in", path("plain"), "--out", path("enc"), "--tag", path("tag")}).status,
        1);
    EXPECT_EQ(read("enc"), "older cipher");
    EXPECT_EQ(names(), (std::vector<std::string>{"enc", "plain", "sub", "tag"}));
}

// Files that report 0 bytes (/proc) are read to their end, in every engine
// and for the text and AAD files too.
TEST_F(FileFormCli, InputsAreReadToTheirEnd)
{
    const std::vector<std::vector<std::string>> engines = {
        {"aes", "--key", Key},
        {"speck", "--key", Key},
        {"salsa", "--key", Key},
    };
    for (const auto& engine : engines) {
        std::vector<std::string> enc{engine[0], "encrypt"}, dec{engine[0], "decrypt"};
        enc.insert(enc.end(), engine.begin() + 1, engine.end());
        dec.insert(dec.end(), engine.begin() + 1, engine.end());
        enc.insert(enc.end(), {"--in", "/proc/self/status", "--out", path("enc")});
        dec.insert(dec.end(), {"--in", path("enc"), "--out", path("dec")});
        ASSERT_EQ(run(enc).status, 0) << engine[0];
        ASSERT_EQ(run(dec).status, 0) << engine[0];
        EXPECT_EQ(read("dec").substr(0, 5), "Name:") << engine[0];
        EXPECT_GT(read("dec").size(), 100u) << engine[0];
    }
    // The AAD from /proc counts: the same file's bytes verify, other bytes do not.
    write("plain", "p");
    ASSERT_EQ(run({"gcm", "encrypt", "--key", Key, "--in", path("plain"), "--out", path("g.enc"), "--tag",
                   path("g.tag"), "--aad-file", "/proc/version"})
                  .status,
              0);
    EXPECT_EQ(run({"gcm", "decrypt", "--key", Key, "--in", path("g.enc"), "--out", path("g.dec"), "--tag",
                   path("g.tag"), "--aad-file", "/proc/version"})
                  .status,
              0);
    EXPECT_EQ(
        run({"gcm", "decrypt", "--key", Key, "--in", path("g.enc"), "--out", path("g.dec2"), "--tag", path("g.tag")})
            .status,
        3);
    const CliRun hash = run({"sha3", "hash", "--in", "/proc/version"});
    const CliRun empty = run({"sha3", "hash", "--text", ""});
    EXPECT_EQ(hash.status, 0);
    EXPECT_NE(hash.out, empty.out);
}

// `chmod 600 secret.enc; cryvault-cli ... decrypt` gives a plain text only
// its owner can read: a new output is no more open than its source (a file
// or the standard input), limited by the umask, whether it is written
// unnamed or under a temporary name.
TEST_F(FileFormCli, NewOutputsAreNoMoreOpenThanTheirSource)
{
    const mode_t previousMask = ::umask(022);
    write("plain", std::string(5000, 'p'));
    ASSERT_EQ(run({"aes", "encrypt", "--key", Key, "--in", path("plain"), "--out", path("aes.enc")}).status, 0);
    ASSERT_EQ(
        run({"gcm", "encrypt", "--key", Key, "--in", path("plain"), "--out", path("gcm.enc"), "--tag", path("gcm.tag")})
            .status,
        0);
    struct Case {
        const char* what;
        std::vector<std::string> args; // "S" is the source, "O" the output
        std::string source;
    };
    const std::vector<Case> cases = {
        {"aes decrypt", {"aes", "decrypt", "--key", Key, "--in", "S", "--out", "O"}, "aes.enc"},
        {"gcm decrypt",
         {"gcm", "decrypt", "--key", Key, "--in", "S", "--out", "O", "--tag", path("gcm.tag")},
         "gcm.enc"},
        {"gcm encrypt's tag",
         {"gcm", "encrypt", "--key", Key, "--in", "S", "--out", path("x.enc"), "--tag", "O"},
         "plain"},
        {"speck encrypt", {"speck", "encrypt", "--key", Key, "--in", "S", "--out", "O"}, "plain"},
    };
    for (const bool named : {false, true}) {
        if (named)
            ::setenv("CRYVAULT_NAMED_TEMPORARIES", "1", 1);
        for (const Case& c : cases) {
            for (const mode_t mode : {0600, 0640, 0644}) {
                SCOPED_TRACE(std::string(c.what) + (named ? " named" : "") + " from " + octal(mode));
                fs::remove(m_dir / "out");
                ASSERT_EQ(::chmod(path(c.source).c_str(), mode), 0);
                std::vector<std::string> args = c.args;
                for (auto& arg : args)
                    arg = arg == "S" ? path(c.source) : arg == "O" ? path("out") : arg;
                ASSERT_EQ(run(args).status, 0);
                struct stat st {};
                ASSERT_EQ(::stat(path("out").c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, mode);
            }
        }
        // The standard input through a pipe is its owner's only.
        fs::remove(m_dir / "out");
        ASSERT_EQ(::chmod(path("plain").c_str(), 0644), 0);
        const std::string piped = "cat " + quoted(path("plain")) + " | " + quoted(CRYVAULT_CLI_PATH)
            + " aes encrypt --key " + Key + " --in - --out " + quoted(path("out"));
        ASSERT_EQ(std::system(piped.c_str()), 0);
        struct stat st {};
        ASSERT_EQ(::stat(path("out").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << (named ? "named" : "unnamed");
        ::unsetenv("CRYVAULT_NAMED_TEMPORARIES");
    }
    ::umask(077);
    ASSERT_EQ(::chmod(path("plain").c_str(), 0644), 0);
    fs::remove(m_dir / "out");
    ASSERT_EQ(run({"salsa", "encrypt", "--key", Key, "--in", path("plain"), "--out", path("out")}).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(path("out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the umask narrows it further";
    ::umask(previousMask);
}

// A named temporary is its owner's alone from its first byte, even when the
// output will be readable by others, so that nobody opens it on the way.
TEST_F(FileFormCli, NamedTemporaryIsOwnerOnlyWhileWritten)
{
    const mode_t previousMask = ::umask(022);
    {
        std::ofstream out(m_dir / "plain", std::ios::binary);
        const std::string block(1 << 20, 't');
        for (int i = 0; i < 160; ++i)
            out << block;
    }
    ASSERT_EQ(::chmod(path("plain").c_str(), 0644), 0);
    const std::vector<std::string> before = names();
    WatchedRun encrypting({"aes", "encrypt", "--mode", "ctr", "--key", Key, "--in", path("plain"), "--out",
                           path("plain.enc"), "--progress"},
                          true);
    ASSERT_TRUE(encrypting.waitForProgress(5, 90)) << "the encryption ended before it could be looked at";
    const std::vector<std::string> during = names();
    ASSERT_EQ(during.size(), before.size() + 1);
    for (const std::string& name : during) {
        if (name.find(".part-") == std::string::npos)
            continue;
        struct stat st {};
        ASSERT_EQ(::stat(path(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
    EXPECT_EQ(encrypting.stopWith(SIGTERM), SIGTERM);
    ::umask(previousMask);
}
