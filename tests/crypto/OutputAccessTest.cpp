// Who can read what the file form writes: a new output is no more open than
// the file it is made from (and the umask), its temporary is its owner's
// alone while it is written, and a link another user planted in a shared
// sticky folder does not lead an output elsewhere.
#include "ScratchFolder.h"
#include "crypto/AtomicOutputFile.h"
#include "crypto/CryptoError.h"
#include "crypto/aes/AesEncryption.h"
#include "crypto/aes/AesGcm.h"
#include "crypto/salsa/SalsaEncryption.h"
#include "crypto/speck/SPECKEncryption.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace cryvault;
namespace fs = std::filesystem;

namespace {

const std::u16string Key = u"0123456789abcdef";

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

mode_t modeOf(const fs::path& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The modes of the files this process has open in folder that are not yet
// under a name of their own: unnamed files (Linux shows them as "#inode
// (deleted)") and named temporaries ("NAME.part-...").
std::vector<mode_t> temporaryModes(const fs::path& folder)
{
    std::vector<mode_t> modes;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (error || target.rfind(folder.string() + "/", 0) != 0)
            continue;
        const std::string name = target.substr(folder.string().size() + 1);
        if (name.find(".part-") != std::string::npos || name.rfind("#", 0) == 0)
            modes.push_back(modeOf(entry.path()));
    }
    return modes;
}

// Sets the process's umask for one scope.
class Umask {
public:
    explicit Umask(mode_t mask)
        : m_previous(::umask(mask))
    {
    }
    ~Umask() { ::umask(m_previous); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_previous;
};

// One engine's file form in both directions; the callback is the engine's
// OnChange, called while the output is still being written.
struct Engine {
    const char* name;
    std::function<void(const fs::path&in, const fs::path&out, const TCryptEngine::ChangeHandler&watch)> encrypt,
        decrypt;
};

std::vector<Engine> engines(const fs::path& tag)
{
    const auto aes = [](const TCryptEngine::ChangeHandler& watch) {
        TAESEncryption e;
        e.setKey(Key);
        e.OnChange = watch;
        return e;
    };
    const auto gcm = [](const TCryptEngine::ChangeHandler& watch) {
        TAESGCM e;
        e.setKey(Key);
        e.OnChange = watch;
        return e;
    };
    const auto speck = [](const TCryptEngine::ChangeHandler& watch) {
        TSPECKEncryption e;
        e.setKey(Key);
        e.OnChange = watch;
        return e;
    };
    const auto salsa = [](const TCryptEngine::ChangeHandler& watch) {
        TSalsaEncryption e;
        e.setKey(Key);
        e.OnChange = watch;
        return e;
    };
    return {
        {"aes", [=](auto& i, auto& o, auto& w) { aes(w).EncryptFileW(i, o); },
         [=](auto& i, auto& o, auto& w) { ASSERT_EQ(aes(w).DecryptFileW(i, o), 0); }},
        {"gcm", [=](auto& i, auto& o, auto& w) { gcm(w).EncryptAndGenerateFromFile(i, o, "", tag); },
         [=](auto& i, auto& o, auto& w) { ASSERT_EQ(gcm(w).DecryptAndVerifyFromFile(i, o, "", tag), 0); }},
        {"speck", [=](auto& i, auto& o, auto& w) { speck(w).EncryptFileW(i, o); },
         [=](auto& i, auto& o, auto& w) { speck(w).DecryptFileW(i, o); }},
        {"salsa", [=](auto& i, auto& o, auto& w) { salsa(w).EncryptFile(i, o); },
         [=](auto& i, auto& o, auto& w) { salsa(w).DecryptFile(i, o); }},
    };
}

class OutputAccess : public ::testing::Test {
protected:
    void TearDown() override { AtomicOutputFile::setDefaultTemporary(AtomicOutputFile::Temporary::Unnamed); }

    fs::path path(const std::string& name) const { return m_folder.path(name); }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    ScratchFolder m_folder{"cryvault-output-access-"};
};

} // namespace

// A decrypted file is readable by no one who could not read the cipher text,
// and a cipher text (and its tag) by no one who could not read the plain
// text; the umask narrows further. While the bytes are written, the output
// is its owner's only, whatever it becomes.
TEST_F(OutputAccess, NewOutputIsNoMoreOpenThanItsSource)
{
    const struct {
        mode_t source, umask, expected;
    } table[] = {
        {0600, 022, 0600}, {0640, 022, 0640}, {0644, 022, 0644},
        {0600, 077, 0600}, {0640, 077, 0600}, {0644, 077, 0600},
    };
    const std::string plain(100000, 'p'); // several chunks: the engines report progress on the way
    for (const auto temporary : {AtomicOutputFile::Temporary::Unnamed, AtomicOutputFile::Temporary::Named}) {
        AtomicOutputFile::setDefaultTemporary(temporary);
        for (const Engine& engine : engines(path("tag"))) {
            for (const auto& row : table) {
                for (const bool encrypt : {true, false}) {
                    SCOPED_TRACE(std::string(engine.name) + (encrypt ? " encrypt" : " decrypt")
                                 + (temporary == AtomicOutputFile::Temporary::Named ? " named" : "") + " source "
                                 + octal(row.source) + " umask " + octal(row.umask));
                    for (const char* name : {"plain", "cipher", "tag", "out"})
                        fs::remove(path(name));
                    write("plain", plain);
                    const TCryptEngine::ChangeHandler none;
                    if (!encrypt)
                        engine.encrypt(path("plain"), path("cipher"), none);
                    const fs::path source = path(encrypt ? "plain" : "cipher");
                    ASSERT_EQ(::chmod(source.c_str(), row.source), 0);

                    std::vector<mode_t> whileWritten;
                    const Umask mask(row.umask);
                    (encrypt ? engine.encrypt : engine.decrypt)(source, path("out"), [&](TCryptEngine&) {
                        const std::vector<mode_t> modes = temporaryModes(m_folder.dir());
                        whileWritten.insert(whileWritten.end(), modes.begin(), modes.end());
                    });
                    EXPECT_EQ(modeOf(path("out")), row.expected);
                    if (encrypt && std::string(engine.name) == "gcm") {
                        EXPECT_EQ(modeOf(path("tag")), row.expected);
                    }
                    if (!encrypt) {
                        EXPECT_EQ(readAll(path("out")), plain);
                    }
                    ASSERT_FALSE(whileWritten.empty()) << "no temporary seen while the engine ran";
                    for (const mode_t mode : whileWritten)
                        EXPECT_EQ(mode, 0600u);
                }
            }
        }
    }
}

// A source that others may write or execute gives its output no more than
// read and write, and a source its owner may not write still gives its owner
// a file to replace later.
TEST_F(OutputAccess, OwnerKeepsReadingAndWritingANewOutput)
{
    const struct {
        mode_t source, expected;
    } table[] = {{0400, 0600}, {0755, 0644}, {0666, 0644}, {0604, 0604}};
    write("plain", "plain text");
    const Umask mask(022);
    for (const auto& row : table) {
        ASSERT_EQ(::chmod(path("plain").c_str(), row.source), 0);
        fs::remove(path("out"));
        TSalsaEncryption e;
        e.setKey(Key);
        e.EncryptFile(path("plain"), path("out"));
        EXPECT_EQ(modeOf(path("out")), row.expected) << octal(row.source);
    }
}

// A replaced file keeps its own bits, however open or closed its source.
TEST_F(OutputAccess, ReplacedFileKeepsItsOwnBits)
{
    write("plain", "plain text");
    for (const mode_t source : {0600, 0644}) {
        for (const mode_t target : {0600, 0644}) {
            ASSERT_EQ(::chmod(path("plain").c_str(), source), 0);
            write("out", "older");
            ASSERT_EQ(::chmod(path("out").c_str(), target), 0);
            TAESEncryption e;
            e.setKey(Key);
            e.EncryptFileW(path("plain"), path("out"));
            EXPECT_EQ(modeOf(path("out")), target);
            EXPECT_EQ(readAll(path("out")).size(), 32u); // IV and one block: the new bytes are there
        }
    }
}

// An output that is a symlink in a folder that is sticky and writable by
// everyone is followed only when the user or the folder's owner owns the
// link, as Linux's fs.protected_symlinks has it; elsewhere links are
// followed as before. The owners need root to be set.
TEST_F(OutputAccess, LinksInSharedStickyFoldersFollowTheKernelsRule)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link and a folder to other users needs root";
    constexpr uid_t Me = 0, Other = 12345, Third = 23456;
    const struct {
        const char* what;
        uid_t folderOwner, linkOwner;
        mode_t folderMode;
        bool followed;
    } table[] = {
        // The folder's owner is the user: that alone does not make the link trusted.
        {"another user's link in my shared folder", Me, Other, 01777, false},
        {"another user's link in a third user's shared folder", Third, Other, 01777, false},
        {"the link of the shared folder's owner", Other, Other, 01777, true},
        {"my own link in another user's shared folder", Third, Me, 01777, true},
        {"another user's link in a folder that is not sticky", Third, Other, 0777, true},
        {"another user's link in a sticky folder only its owner writes", Third, Other, 01755, true},
    };
    write("plain", "plain text");
    for (const auto& row : table) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (dangling ? " (to no file yet)" : ""));
            fs::remove_all(path("shared"));
            fs::remove(path("victim"));
            fs::create_directory(path("shared"));
            if (!dangling)
                write("victim", "the user's own file");
            fs::create_symlink(path("victim"), path("shared/report.txt"));
            ASSERT_EQ(::lchown(path("shared/report.txt").c_str(), row.linkOwner, row.linkOwner), 0);
            ASSERT_EQ(::chown(path("shared").c_str(), row.folderOwner, row.folderOwner), 0);
            ASSERT_EQ(::chmod(path("shared").c_str(), row.folderMode), 0);

            TAESEncryption e;
            e.setKey(Key);
            if (row.followed) {
                e.EncryptFileW(path("plain"), path("shared/report.txt"));
                EXPECT_EQ(readAll(path("victim")).size(), 32u);
            } else {
                try {
                    e.EncryptFileW(path("plain"), path("shared/report.txt"));
                    ADD_FAILURE() << "followed";
                } catch (const EFileError& error) {
                    EXPECT_NE(std::string(error.what()).find("not followed"), std::string::npos) << error.what();
                }
                if (dangling) {
                    EXPECT_FALSE(fs::exists(path("victim")));
                } else {
                    EXPECT_EQ(readAll(path("victim")), "the user's own file");
                }
            }
            EXPECT_TRUE(fs::is_symlink(path("shared/report.txt")));
            EXPECT_EQ(std::distance(fs::directory_iterator(path("shared")), fs::directory_iterator()), 1);
        }
    }
}
