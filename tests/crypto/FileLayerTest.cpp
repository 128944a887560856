// The file form's guarantees through each platform's file layer (POSIX or
// Win32), in a form that builds everywhere: one file under other spellings
// is refused, a failed decryption leaves an older target whole, a cancelled
// write leaves nothing, and a finished one replaces its target in one step.
#include "SampleEngines.h"
#include "ScratchFolder.h"
#include "crypto/CryptoError.h"
#include "crypto/aes/AesEncryption.h"
#include "crypto/aes/AesGcm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace cryvault;
namespace fs = std::filesystem;

namespace {

using sample::aes;
using sample::gcm;

class FileLayer : public ::testing::Test {
protected:
    // Makes the sub folder that the "dir/../file" spelling passes through. A path through a
    // missing folder would not lead back to the victim, and then the refusal would go untested.
    void SetUp() override { fs::create_directories(m_folder.path("sub")); }

    fs::path path(const std::string& name) const { return m_folder.path(name); }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const
    {
        // A missing file gives an empty string rather than an error, because both iterators are at
        // the end when the stream failed to open.
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Listing the folder before and after each run catches any temporary or partial output that an
    // engine left beside its target.
    std::vector<std::string> names() const { return m_folder.names(); }

    ScratchFolder m_folder{"cryvault-filelayer-"};
};

} // namespace

TEST_F(FileLayer, OneFileUnderAnotherSpellingIsRefused)
{
    // The size is not a whole number of blocks, so a refusal that came after the engine had
    // started on the data would show up as a changed victim.
    const std::string victimBytes(4096 + 5, 'v');
    write("victim", victimBytes);
    std::vector<std::pair<const char*, fs::path>> spellings = {
        {"same name", path("victim")},
        {"dir/../file", path("sub/../victim")},
        {"./file", m_folder.dir() / "." / "victim"},
    };
    // The hard link is made with an error code rather than an exception. On a file system without
    // hard links, that spelling is left out instead of failing the test.
    std::error_code noLinks;
    fs::create_hard_link(path("victim"), path("hard"), noLinks);
    if (!noLinks)
        spellings.push_back({"hard link", path("hard")});
#if defined(_WIN32)
    // Names are compared without regard to case, and either slash separates.
    spellings.push_back({"upper case", path("VICTIM")});
    // generic_wstring gives the same path with forward slashes only.
    spellings.push_back({"forward slashes", fs::path(path("victim").generic_wstring())});
    // make_preferred turns every separator into a backslash on Windows.
    spellings.push_back({"backslashes", fs::path(path("victim")).make_preferred()});
#endif
    // The baseline is taken after every link is made, so it holds only what the refused calls must
    // leave as it was.
    const std::vector<std::string> before = names();
    // The victim plays the input each time, and the alias plays the output or, for GCM, the tag.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> run;
    } engines[] = {
        {"aes encrypt", [&](const fs::path& alias) { aes().EncryptFileW(path("victim"), alias); }},
        {"aes decrypt", [&](const fs::path& alias) { aes().DecryptFileW(path("victim"), alias); }},
        {"gcm tag=input",
         [&](const fs::path& alias) { gcm().EncryptAndGenerateFromFile(path("victim"), path("o"), "", alias); }},
    };
    for (const auto& engine : engines) {
        for (const auto& [spelling, alias] : spellings) {
            // Only EFileError is caught here. Any other exception leaves the loop and fails the
            // whole test.
            try {
                engine.run(alias);
                ADD_FAILURE() << engine.name << " via " << spelling << ": not refused";
            } catch (const EFileError& error) {
                // The phrase marks the refusal of two roles naming one file. Some other file
                // error, such as failing to open the file, would not pass.
                EXPECT_NE(std::string(error.what()).find("it is also the"), std::string::npos)
                    << engine.name << " via " << spelling << ": " << error.what();
            }
            EXPECT_EQ(read("victim"), victimBytes) << engine.name << " via " << spelling;
            EXPECT_EQ(names(), before) << engine.name << " via " << spelling;
        }
    }
}

TEST_F(FileLayer, FailedDecryptionLeavesAnOlderTargetWhole)
{
    write("plain", std::string(1000, 'p'));
    aes().EncryptFileW(path("plain"), path("aes.enc"));
    gcm().EncryptAndGenerateFromFile(path("plain"), path("gcm.enc"), "", path("gcm.tag"));
    // One bit of the tag is flipped, so the cipher text stays intact and only verification can
    // fail.
    std::string badTag = read("gcm.tag");
    badTag[3] ^= 1;
    write("bad.tag", badTag);
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"aes wrong key",
         [&] {
             TAESEncryption e = aes();
             e.setKey(u"wrong-key-000000");
             // A wrong key is reported through a nonzero return, not an exception.
             EXPECT_NE(e.DecryptFileW(path("aes.enc"), path("target")), 0);
         }},
        {"gcm changed tag",
         [&] {
             EXPECT_EQ(gcm().DecryptAndVerifyFromFile(path("gcm.enc"), path("target"), "", path("bad.tag")),
                       ErrorCode::GcmTagMismatch);
         }},
    };
    // Without an older target, the baseline has no "target" in it. The unchanged listing then
    // proves that no output appeared at all.
    for (const bool older : {true, false}) {
        for (const auto& c : cases) {
            // The target is removed each round, so a file from the previous round cannot stand in
            // for the one this round expects.
            fs::remove(path("target"));
            if (older)
                write("target", "an older file");
            const std::vector<std::string> before = names();
            c.run();
            EXPECT_EQ(names(), before) << c.name;
            if (older) {
                EXPECT_EQ(read("target"), "an older file") << c.name;
            }
        }
    }
}

TEST_F(FileLayer, CancelledWriteLeavesNothingAndFinishedOneReplaces)
{
    // 2 MiB is many chunks, so progress reaches 10 well before the end and the flag is seen
    // mid-file.
    write("plain", std::string(2 << 20, 'c'));
    for (const bool older : {true, false}) {
        fs::remove(path("target"));
        if (older)
            write("target", "older");
        const std::vector<std::string> before = names();
        std::atomic<bool> cancel{false};
        TAESEncryption e = aes();
        e.setCancelFlag(&cancel);
        // The handler only raises the flag. The engine is expected to check it at its next chunk
        // and throw EOperationCancelled.
        e.OnChange = [&](TCryptEngine& sender) {
            if (sender.Progress() >= 10)
                cancel = true;
        };
        EXPECT_THROW(e.EncryptFileW(path("plain"), path("target")), EOperationCancelled);
        EXPECT_EQ(names(), before) << "older target: " << older;
        if (older) {
            EXPECT_EQ(read("target"), "older");
        }
    }
    // Uncancelled, the output takes the older file's place and nothing else
    // stays beside it.
    write("target", "older");
    aes().EncryptFileW(path("plain"), path("target"));
    // The whole output, 2 MiB plus 16 bytes, took the place of "older" rather than being added to
    // it.
    EXPECT_EQ(read("target").size(), (2u << 20) + 16u);
    EXPECT_EQ(names(), (std::vector<std::string>{"plain", "sub", "target"}));
}

// Names beyond any one code page work as files and come back whole, in
// UTF-8, in the messages about them.
TEST_F(FileLayer, NamesInAnyScriptWorkAndAppearInMessages)
{
    // Both names are built from UTF-8 literals. On Windows they must reach the file layer as wide
    // names.
    const fs::path plain = m_folder.dir() / fs::path(u8"\u00e9t\u00e9-\u0436-\u540d.txt");
    const fs::path cipher = m_folder.dir() / fs::path(u8"\u00e9t\u00e9-\u0436-\u540d.enc");
    std::ofstream(plain, std::ios::binary) << "text in a file with a name in three scripts";
    aes().EncryptFileW(plain, cipher);
    EXPECT_EQ(aes().DecryptFileW(cipher, path("back")), 0);
    EXPECT_EQ(read("back"), "text in a file with a name in three scripts");
    try {
        // Using the same name as input and output must be refused. The refusal's message is what
        // is checked below.
        aes().EncryptFileW(plain, plain);
        ADD_FAILURE() << "not refused";
    } catch (const EFileError& error) {
        // The needle is a run of the name's own UTF-8 bytes. A name that went through a narrower
        // code page on its way into the message would not contain it.
        EXPECT_NE(std::string(error.what()).find("\xd0\xb6-\xe5\x90\x8d"), std::string::npos) << error.what();
    }
}
