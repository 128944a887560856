// The file form every engine shares: the roles of its files, outputs that
// appear whole or not at all, inputs read to their end, cancellation.
#include "SampleEngines.h"
#include "ScratchFolder.h"
#include "crypto/AtomicOutputFile.h"
#include "crypto/CryptoError.h"
#include "crypto/FileForm.h"
#include "crypto/aes/AesEncryption.h"
#include "crypto/aes/AesGcm.h"
#include "crypto/salsa/SalsaEncryption.h"
#include "crypto/speck/SPECKEncryption.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace cryvault;
namespace fs = std::filesystem;

namespace {

using sample::aes;
using sample::gcm;
using sample::salsa;
using sample::speck;

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

class FileForm : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(m_folder.path("sub")); }

    fs::path path(const std::string& name) const { return m_folder.path(name); }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const { return readAll(path(name)); }
    std::vector<std::string> names() const { return m_folder.names(); }

    ScratchFolder m_folder{"cryvault-fileform-"};
    const fs::path& m_dir = m_folder.dir();
};

// Every engine's file functions, with the input and output as the roles
// under test; GCM once per pair of its four roles.
struct RoleCase {
    const char* name;
    std::function<void(const fs::path& victim, const fs::path& alias, const fs::path& dir)> run;
};

std::vector<RoleCase> roleCases()
{
    return {
        {"aes encrypt", [](auto& v, auto& a, auto&) { aes().EncryptFileW(v, a); }},
        {"aes decrypt", [](auto& v, auto& a, auto&) { aes().DecryptFileW(v, a); }},
        {"gcm encrypt output=input",
         [](auto& v, auto& a, auto& d) { gcm().EncryptAndGenerateFromFile(v, a, "", d / "t"); }},
        {"gcm encrypt tag=input",
         [](auto& v, auto& a, auto& d) { gcm().EncryptAndGenerateFromFile(v, d / "o", "", a); }},
        {"gcm encrypt tag=output",
         [](auto& v, auto& a, auto& d) { gcm().EncryptAndGenerateFromFile(d / "other", v, "", a); }},
        {"gcm encrypt aad=output",
         [](auto& v, auto& a, auto& d) { gcm().EncryptAndGenerateFromFile(d / "other", a, v, d / "t"); }},
        {"gcm encrypt aad=tag",
         [](auto& v, auto& a, auto& d) { gcm().EncryptAndGenerateFromFile(d / "other", d / "o", v, a); }},
        {"gcm encrypt aad=input",
         [](auto& v, auto& a, auto& d) { gcm().EncryptAndGenerateFromFile(v, d / "o", a, d / "t"); }},
        {"gcm decrypt output=input",
         [](auto& v, auto& a, auto& d) { gcm().DecryptAndVerifyFromFile(v, a, "", d / "other"); }},
        {"gcm decrypt output=tag",
         [](auto& v, auto& a, auto& d) { gcm().DecryptAndVerifyFromFile(d / "other", a, "", v); }},
        {"gcm decrypt output=aad",
         [](auto& v, auto& a, auto& d) { gcm().DecryptAndVerifyFromFile(d / "other", a, v, d / "other2"); }},
        {"speck encrypt", [](auto& v, auto& a, auto&) { speck().EncryptFileW(v, a); }},
        {"speck decrypt", [](auto& v, auto& a, auto&) { speck().DecryptFileW(v, a); }},
        {"salsa encrypt", [](auto& v, auto& a, auto&) { salsa().EncryptFile(v, a); }},
        {"salsa decrypt", [](auto& v, auto& a, auto&) { salsa().DecryptFile(v, a); }},
    };
}

} // namespace

// Two roles naming one file are refused however the second name is spelt,
// before anything is written: the file and the folder stay as they were.
TEST_F(FileForm, SameFileIsRefusedInEveryEngineUnderEverySpelling)
{
    const std::string victimBytes(4096 + 5, 'v'); // not whole blocks either: nothing may get that far
    write("victim", victimBytes);
    write("other", std::string(100, 'o'));
    write("other2", std::string(16, 't'));
    fs::create_symlink("victim", path("link"));
    fs::create_hard_link(path("victim"), path("hard"));
    const std::vector<std::pair<const char*, fs::path>> spellings = {
        {"same name", path("victim")},
        {"symlink", path("link")},
        {"dir/../file", path("sub/../victim")},
        {"hard link", path("hard")},
    };
    const std::vector<std::string> before = names();
    for (const RoleCase& c : roleCases()) {
        for (const auto& [spelling, alias] : spellings) {
            try {
                c.run(path("victim"), alias, m_dir);
                ADD_FAILURE() << c.name << " via " << spelling << ": not refused";
            } catch (const EFileError& error) {
                EXPECT_NE(std::string(error.what()).find("it is also the"), std::string::npos)
                    << c.name << " via " << spelling << ": " << error.what();
            } catch (const std::exception& error) {
                ADD_FAILURE() << c.name << " via " << spelling << ": " << error.what();
            }
            EXPECT_EQ(read("victim"), victimBytes) << c.name << " via " << spelling;
            EXPECT_EQ(names(), before) << c.name << " via " << spelling;
        }
    }
}

// Two outputs that do not exist yet are one file when their names lead to
// the same place.
TEST_F(FileForm, NewOutputsThatMeetAreRefused)
{
    write("plain", "abc");
    fs::create_symlink("new.enc", path("dangling"));
    const std::vector<std::pair<fs::path, fs::path>> pairs = {
        {path("new.enc"), path("sub/../new.enc")},
        {path("new.enc"), path("dangling")},
        {path("./new.enc"), path("new.enc")},
    };
    for (const auto& [out, tag] : pairs) {
        EXPECT_THROW(gcm().EncryptAndGenerateFromFile(path("plain"), out, "", tag), EFileError) << out << " " << tag;
        EXPECT_FALSE(fs::exists(path("new.enc")));
    }
    EXPECT_FALSE(sameFile(path("a"), path("sub/a")));
    EXPECT_TRUE(sameFile(path("sub/../a"), path("a")));
}

// A decryption that fails leaves no output and an older file of that name
// untouched.
TEST_F(FileForm, FailedDecryptionLeavesTheTargetAlone)
{
    write("plain", std::string(1000, 'p'));
    aes().EncryptFileW(path("plain"), path("aes.enc"));
    gcm().EncryptAndGenerateFromFile(path("plain"), path("gcm.enc"), "", path("gcm.tag"));
    speck().EncryptFileW(path("plain"), path("speck.enc"));

    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"aes wrong key",
         [&] {
             TAESEncryption e = aes();
             e.setKey(u"wrong-key-000000");
             EXPECT_NE(e.DecryptFileW(path("aes.enc"), path("target")), 0);
         }},
        {"aes cut short",
         [&] {
             write("cut.enc", read("aes.enc").substr(0, 999));
             EXPECT_THROW(aes().DecryptFileW(path("cut.enc"), path("target")), ECryptoPack);
             fs::remove(path("cut.enc"));
         }},
        {"gcm changed tag",
         [&] {
             std::string tag = read("gcm.tag");
             tag[3] ^= 1;
             write("bad.tag", tag);
             EXPECT_EQ(gcm().DecryptAndVerifyFromFile(path("gcm.enc"), path("target"), "", path("bad.tag")),
                       ErrorCode::GcmTagMismatch);
             fs::remove(path("bad.tag"));
         }},
        {"gcm wrong key",
         [&] {
             TAESGCM e = gcm();
             e.setKey(u"wrong-key-000000");
             EXPECT_EQ(e.DecryptAndVerifyFromFile(path("gcm.enc"), path("target"), "", path("gcm.tag")),
                       ErrorCode::GcmTagMismatch);
         }},
        {"speck cut short",
         [&] {
             write("cut.enc", read("speck.enc").substr(0, 30));
             EXPECT_THROW(speck().DecryptFileW(path("cut.enc"), path("target")), ECryptoPack);
             fs::remove(path("cut.enc"));
         }},
    };
    for (const bool existing : {true, false}) {
        for (const Case& c : cases) {
            if (existing)
                write("target", "an older file");
            const std::vector<std::string> before = names();
            c.run();
            EXPECT_EQ(names(), before) << c.name;
            if (existing) {
                EXPECT_EQ(read("target"), "an older file") << c.name;
            }
        }
    }
}

TEST_F(FileForm, ReplacedFileKeepsItsPermissionBits)
{
    write("plain", "some plain text");
    for (const mode_t mode : {0600, 0640, 0755}) {
        write("target", "old");
        ASSERT_EQ(::chmod(path("target").c_str(), mode), 0);
        speck().EncryptFileW(path("plain"), path("target"));
        struct stat st {};
        ASSERT_EQ(::stat(path("target").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_size, 8 + 16); // IV and two 8-byte blocks: the new bytes are there
    }
    // So do its owner and group, where the process may give them (root).
    if (::geteuid() == 0) {
        write("owned", "old");
        ASSERT_EQ(::chown(path("owned").c_str(), 65534, 65534), 0);
        speck().EncryptFileW(path("plain"), path("owned"));
        struct stat st {};
        ASSERT_EQ(::stat(path("owned").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    // A new file gets what the process's umask allows (of what its source
    // allows others).
    ASSERT_EQ(::chmod(path("plain").c_str(), 0644), 0);
    const mode_t mask = ::umask(022);
    aes().EncryptFileW(path("plain"), path("fresh"));
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(path("fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A file the user may not write is not replaced through its writable folder.
TEST_F(FileForm, ReadOnlyTargetIsNotReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write every file";
    write("plain", "plain");
    write("target", "read only");
    ASSERT_EQ(::chmod(path("target").c_str(), 0444), 0);
    EXPECT_THROW(aes().EncryptFileW(path("plain"), path("target")), EFileError);
    EXPECT_EQ(read("target"), "read only");
    EXPECT_EQ(names(), (std::vector<std::string>{"plain", "sub", "target"}));
}

// An output that is a symlink has the file it points to replaced; the link stays.
TEST_F(FileForm, SymlinkOutputReplacesThePointedToFile)
{
    write("plain", "plain");
    write("sub/real", "old");
    fs::create_symlink("sub/real", path("link"));
    fs::create_symlink("sub/new", path("dangling"));
    aes().EncryptFileW(path("plain"), path("link"));
    aes().EncryptFileW(path("plain"), path("dangling"));
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_TRUE(fs::is_symlink(path("dangling")));
    EXPECT_EQ(read("sub/real").size(), 16u);
    EXPECT_EQ(read("sub/new"), read("sub/real"));
    EXPECT_EQ(aes().DecryptFileW(path("link"), path("back")), 0);
    EXPECT_EQ(read("back"), "plain");
}

// A FIFO is written in place: the reader gets exactly the bytes a regular
// file would hold, and the FIFO stays a FIFO.
TEST_F(FileForm, FifoOutputIsWrittenInPlace)
{
    write("plain", std::string(300000, 'f')); // more than a pipe holds at once
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    FifoReader reader(path("fifo").string());
    aes().EncryptFileW(path("plain"), path("fifo"));
    const std::string received = reader.finish();
    aes().EncryptFileW(path("plain"), path("regular"));
    EXPECT_EQ(received, read("regular"));
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
}

// /proc files report 0 bytes; their content is read to the end all the same.
TEST_F(FileForm, InputIsReadToItsEnd)
{
    const struct {
        const char* name;
        std::function<void(const fs::path&, const fs::path&)> encrypt, decrypt;
    } engines[] = {
        {"aes", [](auto& i, auto& o) { aes().EncryptFileW(i, o); }, [](auto& i, auto& o) { aes().DecryptFileW(i, o); }},
        {"gcm", [&](auto& i, auto& o) { gcm().EncryptAndGenerateFromFile(i, o, "", path("tag")); },
         [&](auto& i, auto& o) { EXPECT_EQ(gcm().DecryptAndVerifyFromFile(i, o, "", path("tag")), 0); }},
        {"speck", [](auto& i, auto& o) { speck().EncryptFileW(i, o); },
         [](auto& i, auto& o) { speck().DecryptFileW(i, o); }},
        {"salsa", [](auto& i, auto& o) { salsa().EncryptFile(i, o); },
         [](auto& i, auto& o) { salsa().DecryptFile(i, o); }},
    };
    ASSERT_EQ(fs::file_size("/proc/self/status"), 0u); // the reason for this test
    for (const auto& e : engines) {
        e.encrypt("/proc/self/status", path("enc"));
        e.decrypt(path("enc"), path("dec"));
        const std::string status = read("dec");
        EXPECT_GT(status.size(), 100u) << e.name;
        EXPECT_EQ(status.substr(0, 5), "Name:") << e.name;
    }
}

// A raised cancel flag stops the engine at its next chunk; the outputs are
// discarded and older files stay. Without a raise the bytes are those of an
// engine without a flag.
TEST_F(FileForm, CancelDiscardsTheOutput)
{
    write("plain", std::string(4 << 20, 'c'));
    using Arm = std::function<void(TCryptEngine&)>;
    const struct {
        const char* name;
        std::function<void(const Arm&)> run;
    } cases[] = {
        {"aes",
         [&](const Arm& arm) {
             TAESEncryption e = aes();
             arm(e);
             e.EncryptFileW(path("plain"), path("target"));
         }},
        {"aes decrypt",
         [&](const Arm& arm) {
             TAESEncryption e = aes();
             e.setAType(TAESType::atCTR);
             arm(e);
             e.DecryptFileW(path("plain"), path("target"));
         }},
        {"gcm",
         [&](const Arm& arm) {
             TAESGCM e = gcm();
             arm(e);
             e.EncryptAndGenerateFromFile(path("plain"), path("target"), "", path("target.tag"));
         }},
        {"speck",
         [&](const Arm& arm) {
             TSPECKEncryption e = speck();
             arm(e);
             e.EncryptFileW(path("plain"), path("target"));
         }},
        {"salsa",
         [&](const Arm& arm) {
             TSalsaEncryption e = salsa();
             arm(e);
             e.DecryptFile(path("plain"), path("target"));
         }},
    };
    for (const auto& c : cases) {
        write("target", "older");
        write("target.tag", "older tag");
        const std::vector<std::string> before = names();
        std::atomic<bool> cancel{false};
        int stoppedAt = -1;
        const Arm arm = [&](TCryptEngine& e) {
            e.setCancelFlag(&cancel);
            e.OnChange = [&](TCryptEngine& sender) {
                stoppedAt = sender.Progress();
                if (sender.Progress() >= 10)
                    cancel = true;
            };
        };
        EXPECT_THROW(c.run(arm), EOperationCancelled) << c.name;
        EXPECT_GE(stoppedAt, 10) << c.name;
        EXPECT_LT(stoppedAt, 100) << c.name;
        EXPECT_EQ(names(), before) << c.name;
        EXPECT_EQ(read("target"), "older") << c.name;
        EXPECT_EQ(read("target.tag"), "older tag") << c.name;
    }

    std::atomic<bool> never{false};
    TAESEncryption watched = aes();
    watched.setCancelFlag(&never);
    watched.EncryptFileW(path("plain"), path("watched"));
    aes().EncryptFileW(path("plain"), path("unwatched"));
    EXPECT_EQ(read("watched"), read("unwatched"));
    EXPECT_EQ(read("watched").size(), (4u << 20) + 16u);
}

TEST_F(FileForm, OutputsAppearWholeOrNotAtAll)
{
    for (const auto temporary : {AtomicOutputFile::Temporary::Unnamed, AtomicOutputFile::Temporary::Named}) {
        const bool unnamed = temporary == AtomicOutputFile::Temporary::Unnamed;
        write("target", "older");
        {
            AtomicOutputFile out(path("target"), temporary);
            const std::string bytes = "new bytes";
            out.stream().write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            out.stream().flush();
            // While it is written, an unnamed output has no name anyone can see.
            EXPECT_EQ(names().size(), unnamed ? 2u : 3u);
            EXPECT_EQ(read("target"), "older");
        } // not committed
        EXPECT_EQ(names(), (std::vector<std::string>{"sub", "target"}));
        EXPECT_EQ(read("target"), "older");

        AtomicOutputFile out(path("target"), temporary);
        out.stream().write(reinterpret_cast<const std::uint8_t*>("new"), 3);
        out.commit();
        EXPECT_EQ(read("target"), "new");
        EXPECT_EQ(names(), (std::vector<std::string>{"sub", "target"}));
        EXPECT_THROW(out.commit(), EFileError);
    }
}

// A new file's place taken between the caller's look and the commit: what
// took it stays as it is, and the output leaves nothing behind.
TEST_F(FileForm, OutputCommittedAsNewNeverReplacesWhatAppearedMeanwhile)
{
    struct Meanwhile {
        const char* what;
        std::function<void()> make;
        std::function<bool()> isIntact;
    };
    const std::vector<Meanwhile> meanwhile{
        {"a file", [this] { write("target", "made meanwhile"); },
         [this] { return read("target") == "made meanwhile"; }},
        {"a link to no file", [this] { fs::create_symlink(path("elsewhere"), path("target")); },
         [this] { return fs::is_symlink(path("target")) && !fs::exists(path("elsewhere")); }},
        {"a folder", [this] { fs::create_directory(path("target")); },
         [this] { return fs::is_directory(path("target")) && fs::is_empty(path("target")); }},
    };
    for (const auto temporary : {AtomicOutputFile::Temporary::Unnamed, AtomicOutputFile::Temporary::Named}) {
        for (const Meanwhile& m : meanwhile) {
            SCOPED_TRACE(m.what);
            fs::remove_all(path("target"));
            {
                AtomicOutputFile out(path("target"), temporary);
                out.stream().write(reinterpret_cast<const std::uint8_t*>("new"), 3);
                m.make();
                EXPECT_FALSE(out.commitAsNew());
            }
            EXPECT_TRUE(m.isIntact());
            EXPECT_EQ(names(), (std::vector<std::string>{"sub", "target"}));
        }
        fs::remove_all(path("target"));
        AtomicOutputFile out(path("target"), temporary);
        out.stream().write(reinterpret_cast<const std::uint8_t*>("new"), 3);
        EXPECT_TRUE(out.commitAsNew());
        EXPECT_EQ(read("target"), "new");
        EXPECT_EQ(names(), (std::vector<std::string>{"sub", "target"}));
        EXPECT_THROW(out.commit(), EFileError);
    }
}

// Outputs committed together: when the second cannot be put in place, the
// first target is restored and nothing is left beside them.
TEST_F(FileForm, OutputsCommittedTogetherFailTogether)
{
    for (const auto temporary : {AtomicOutputFile::Temporary::Unnamed, AtomicOutputFile::Temporary::Named}) {
        for (const bool firstExisted : {true, false}) {
            fs::remove_all(path("cipher"));
            fs::remove_all(path("tag"));
            if (firstExisted)
                write("cipher", "old cipher");
            write("tag", "old tag");
            AtomicOutputFile cipher(path("cipher"), temporary);
            AtomicOutputFile tag(path("tag"), temporary);
            cipher.stream().write(reinterpret_cast<const std::uint8_t*>("new cipher"), 10);
            tag.stream().write(reinterpret_cast<const std::uint8_t*>("new tag"), 7);
            // The tag's place turns into a folder that a file cannot replace.
            fs::remove(path("tag"));
            fs::create_directories(path("tag/inside"));
            EXPECT_THROW(AtomicOutputFile::commitTogether({&cipher, &tag}), EFileError);
            if (firstExisted) {
                EXPECT_EQ(read("cipher"), "old cipher");
            } else {
                EXPECT_FALSE(fs::exists(path("cipher")));
            }
            EXPECT_TRUE(fs::is_directory(path("tag/inside")));
            cipher.discard();
            tag.discard();
            std::vector<std::string> expected{"sub", "tag"};
            if (firstExisted)
                expected.insert(expected.begin(), "cipher");
            EXPECT_EQ(names(), expected);
        }
    }
}
