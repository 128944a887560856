// The file form reads ahead and writes behind on threads of their own: the
// bytes are those of the engines' stream forms, the streams keep seeking
// correct, and a read or write failure in the middle is reported with no
// output left behind.
#include "ScratchFolder.h"
#include "crypto/AtomicOutputFile.h"
#include "crypto/FileForm.h"
#include "crypto/FilePipeline.h"
#include "crypto/ReadAheadStream.h"
#include "crypto/WriteBehindStream.h"
#include "crypto/aes/AesEncryption.h"
#include "crypto/aes/AesGcm.h"
#include "crypto/salsa/SalsaEncryption.h"
#include "crypto/sha3/SHA3Hash.h"
#include "crypto/speck/SPECKEncryption.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

using namespace cryvault;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// trunc is written out explicitly, so writing again over a longer file never leaves its tail
// behind.
void writeAll(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Each byte is the low 8 bits of one mt19937 word. The fixed seeds in the tests make every run
// repeat the same bytes.
std::string randomBytes(std::mt19937& rng, std::size_t n)
{
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng());
    return bytes;
}

// The threads of this process.
std::size_t threadCount()
{
    // Linux gives each thread of the process one entry in /proc/self/task, so the entries are
    // counted.
    const fs::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(fs::begin(tasks), fs::end(tasks)));
}

MemoryStream memoryOf(const std::string& bytes)
{
    return MemoryStream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::string stringOf(const MemoryStream& stream)
{
    const std::vector<std::uint8_t> bytes = stream.bytes();
    return {bytes.begin(), bytes.end()};
}

// Small blocks cross many block edges with small files, and every input is
// read ahead however small, with cores to spare for the reader.
constexpr FilePipeline SmallBlocks{4096, 3, 0, 64};
// The same where no core is left for a reader: every input is read
// straight into the engine's chunk.
constexpr FilePipeline StraightReads{4096, 3, 0, 1};

// SetUp and TearDown touch settings that every test shares. TearDown restores the default pipeline
// and the unnamed temporary so that a test which changed them does not pass its setup on to the
// next one.
class FilePipelineTest : public ::testing::Test {
protected:
    void SetUp() override { setFilePipeline(SmallBlocks); }
    void TearDown() override
    {
        setFilePipeline(FilePipeline{});
        AtomicOutputFile::setDefaultTemporary(AtomicOutputFile::Temporary::Unnamed);
    }

    fs::path path(const std::string& name) const { return m_folder.path(name); }
    std::vector<std::string> names() const { return m_folder.names(); }
    // This is a member so that it can reach the scratch folder through path().
    void readAfterSeeks(const FilePipeline& settings);

    ScratchFolder m_folder{"cryvault-pipeline-"};
};

TAESEncryption aesCbc()
{
    // A user-defined IV makes CBC output the same on every run, so file and stream output are
    // compared byte for byte.
    TAESEncryption e;
    e.setKey(u"0123456789abcdef");
    e.setAType(TAESType::atCBC);
    e.setIVMode(TIVMode::userdefined);
    e.setIV(u"fedcba9876543210");
    return e;
}

TAESEncryption aesCtr()
{
    TAESEncryption e;
    // With a 256-bit key the key string is 32 characters. No IV is set, so this engine counts as
    // non-deterministic.
    e.setKeyLength(TAESKeyLength::kl256);
    e.setKey(u"0123456789abcdef0123456789abcdef");
    e.setAType(TAESType::atCTR);
    return e;
}

TAESGCM gcm()
{
    // A fixed 12-byte IV makes GCM output, tag included, repeat exactly.
    TAESGCM e;
    e.setKey(u"0123456789abcdef");
    e.setIVMode(TIVMode::userdefined);
    e.setIVLength(12);
    e.setIV(u"0123456789ab");
    return e;
}

TSPECKEncryption speck()
{
    TSPECKEncryption e;
    e.setKey(u"0123456789abcdef");
    return e;
}

TSalsaEncryption salsa()
{
    TSalsaEncryption e;
    e.setKey(u"0123456789abcdef");
    return e;
}

std::string utf8(const std::u16string& text)
{
    // Each char16_t is narrowed to one char, which is only correct while every character is below
    // 128.
    return {text.begin(), text.end()}; // digests are ASCII
}

// One engine's file form and stream form over the same bytes. A GCM cipher
// text is carried as the text followed by its 16-byte tag. Engines that
// draw a random IV or nonce give different bytes each time: their outputs
// are checked by deciphering them with the other form.
struct EngineForms {
    const char* name;
    // When true, file and stream outputs must be equal. Otherwise only their sizes must match, and
    // each output is checked by deciphering it with the other form.
    bool deterministic;
    std::function<std::string(const fs::path& in, const fs::path& out)> encryptFile;
    std::function<std::string(const std::string&)> encryptStream;
    // This is null for the hash, which has nothing to decipher, and the decryption checks are then
    // skipped.
    std::function<std::string(const fs::path& in, const fs::path& out)> decryptFile;
    std::function<std::string(const std::string&)> decryptStream;
};

// make builds a fresh engine for each call, so no key schedule, IV or progress carries from one
// form to the next.
template<typename Make>
EngineForms blockEngine(const char* name, bool deterministic, Make make)
{
    return {name,
            deterministic,
            [make](auto& in, auto& out) {
                make().EncryptFileW(in, out);
                return readAll(out);
            },
            [make](const std::string& plain) {
                MemoryStream in = memoryOf(plain), out;
                make().EncryptStream(in, out);
                return stringOf(out);
            },
            [make](auto& in, auto& out) {
                using Result = decltype(make().DecryptFileW(in, out));
                if constexpr (std::is_same_v<Result, void>)
                    make().DecryptFileW(in, out);
                else
                    EXPECT_EQ(make().DecryptFileW(in, out), 0);
                return readAll(out);
            },
            [make](const std::string& cipher) {
                MemoryStream in = memoryOf(cipher), out;
                using Result = decltype(make().DecryptStream(in, out));
                if constexpr (std::is_same_v<Result, void>)
                    make().DecryptStream(in, out);
                else
                    EXPECT_EQ(make().DecryptStream(in, out), 0);
                return stringOf(out);
            }};
}

std::vector<EngineForms> engineForms()
{
    std::vector<EngineForms> forms{
        blockEngine("aes cbc", true, aesCbc),
        blockEngine("aes ctr", false, aesCtr),
        blockEngine("speck", false, speck),
    };
    // Salsa is written out on its own because its file functions are named EncryptFile and
    // DecryptFile, not the W forms blockEngine calls.
    forms.push_back({"salsa", false,
                     [](auto& in, auto& out) {
                         salsa().EncryptFile(in, out);
                         return readAll(out);
                     },
                     [](const std::string& plain) {
                         MemoryStream in = memoryOf(plain), out;
                         salsa().EncryptStream(in, out);
                         return stringOf(out);
                     },
                     [](auto& in, auto& out) {
                         salsa().DecryptFile(in, out);
                         return readAll(out);
                     },
                     [](const std::string& cipher) {
                         MemoryStream in = memoryOf(cipher), out;
                         salsa().DecryptStream(in, out);
                         return stringOf(out);
                     }});
    forms.push_back({"gcm", true,
                     [](auto& in, auto& out) {
                         // The file form needs a separate tag file, and the tag is appended to the
                         // text so both forms give one comparable string.
                         fs::path tag = out;
                         tag += ".tag";
                         gcm().EncryptAndGenerateFromFile(in, out, "", tag);
                         return readAll(out) + readAll(tag);
                     },
                     [](const std::string& plain) {
                         MemoryStream in = memoryOf(plain), out, tag;
                         // nullptr passes no associated data, the stream counterpart of the empty
                         // AAD name used by the file form.
                         gcm().EncryptAndGenerateFromStream(in, out, nullptr, tag);
                         return stringOf(out) + stringOf(tag);
                     },
                     [](auto& in, auto& out) {
                         // The cipher text and its tag go to files of their own.
                         const std::string joined = readAll(in);
                         fs::path text = in, tag = in;
                         text += ".text";
                         tag += ".tag";
                         writeAll(text, joined.substr(0, joined.size() - 16));
                         writeAll(tag, joined.substr(joined.size() - 16));
                         EXPECT_EQ(gcm().DecryptAndVerifyFromFile(text, out, "", tag), 0);
                         return readAll(out);
                     },
                     [](const std::string& joined) {
                         MemoryStream in = memoryOf(joined.substr(0, joined.size() - 16)), out;
                         MemoryStream tag = memoryOf(joined.substr(joined.size() - 16));
                         EXPECT_EQ(gcm().DecryptAndVerifyFromStream(in, out, nullptr, tag), 0);
                         return stringOf(out);
                     }});
    // The output path is ignored because a digest is returned, not written.
    forms.push_back({"sha3", true, [](auto& in, auto&) { return utf8(TSHA3Hash().HashFile(in)); },
                     [](const std::string& bytes) {
                         MemoryStream in = memoryOf(bytes);
                         return utf8(TSHA3Hash().HashStream(in));
                     },
                     nullptr, nullptr});
    return forms;
}

} // namespace

// Sizes around the engines' chunk (160 000 bytes) and the blocks' edges,
// with small blocks and with the blocks the programs use.
TEST_F(FilePipelineTest, FileFormGivesTheBytesOfTheStreamForm)
{
    // A fixed seed makes the random sizes and bytes repeat from run to run.
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<std::size_t> anySize(2, 700000);
    // 0 and 1 are the empty and one-byte inputs, and 15 and 16 surround one AES block. The next
    // three surround the engines' chunk, and 4096 and 12289 (three 4096-byte blocks plus 1) sit at
    // edges of the small blocks.
    std::vector<std::size_t> smallRun{0, 1, 15, 16, 159999, 160000, 160001, 4096, 12289};
    for (int i = 0; i < 3; ++i)
        smallRun.push_back(anySize(rng));
    // The last run uses the default pipeline with one size of 3 MiB plus 7 bytes.
    const struct {
        FilePipeline settings;
        std::vector<std::size_t> sizes;
    } runs[] = {
        {SmallBlocks, smallRun},
        {StraightReads, smallRun},
        {FilePipeline{}, {(std::size_t{3} << 20) + 7}},
    };
    for (const auto& run : runs) {
        setFilePipeline(run.settings);
        for (const std::size_t size : run.sizes) {
            const std::string plain = randomBytes(rng, size);
            writeAll(path("plain"), plain);
            for (const EngineForms& engine : engineForms()) {
                SCOPED_TRACE(std::string(engine.name) + ", " + std::to_string(size) + " bytes, blocks of "
                             + std::to_string(run.settings.blockBytes) + ", " + std::to_string(run.settings.cores)
                             + " cores");
                const std::string fromFile = engine.encryptFile(path("plain"), path("enc"));
                const std::string fromStream = engine.encryptStream(plain);
                if (engine.deterministic)
                    EXPECT_TRUE(fromFile == fromStream);
                else
                    EXPECT_EQ(fromFile.size(), fromStream.size());
                // Each form deciphers the other's output. This checks the non-deterministic
                // engines too, whose two encryptions differ.
                if (engine.decryptFile) {
                    EXPECT_TRUE(engine.decryptStream(fromFile) == plain);
                    writeAll(path("enc"), fromStream);
                    EXPECT_TRUE(engine.decryptFile(path("enc"), path("dec")) == plain);
                }
            }
        }
    }
}

// A file cut short while it is read (in its second half, beyond what is
// read ahead or buffered) fails the operation, read ahead or not; the older
// target stays and no temporary file is left.
TEST_F(FilePipelineTest, InputCutShortWhileReadFailsAndLeavesNoOutput)
{
    std::mt19937 rng(7);
    const std::string plain = randomBytes(rng, 4 << 20);
    using Arm = std::function<void(TCryptEngine&)>;
    const struct {
        const char* name;
        std::function<void(const Arm&)> run;
    } cases[] = {
        {"aes encrypt",
         [&](const Arm& arm) {
             auto e = aesCbc();
             arm(e);
             e.EncryptFileW(path("plain"), path("target"));
         }},
        {"aes decrypt",
         [&](const Arm& arm) {
             auto e = aesCtr();
             // CTR without padding deciphers random bytes of any length without error, so the only
             // failure left is the one caused by the cut.
             e.setPaddingMode(TPaddingMode::nopadding);
             arm(e);
             e.DecryptFileW(path("plain"), path("target"));
         }},
        {"gcm",
         [&](const Arm& arm) {
             auto e = gcm();
             arm(e);
             e.EncryptAndGenerateFromFile(path("plain"), path("target"), "", path("target.tag"));
         }},
        {"speck",
         [&](const Arm& arm) {
             auto e = speck();
             arm(e);
             e.EncryptFileW(path("plain"), path("target"));
         }},
        {"salsa",
         [&](const Arm& arm) {
             auto e = salsa();
             arm(e);
             e.EncryptFile(path("plain"), path("target"));
         }},
        {"sha3",
         [&](const Arm& arm) {
             TSHA3Hash e;
             arm(e);
             // The hash writes no output, so for it only the exception and the untouched folder
             // are checked.
             e.HashFile(path("plain"));
         }},
    };
    // The named temporary is tried only with small blocks. It should leave no visible file behind
    // either.
    const struct {
        FilePipeline settings;
        AtomicOutputFile::Temporary temporary;
    } setups[] = {
        {SmallBlocks, AtomicOutputFile::Temporary::Unnamed},
        {SmallBlocks, AtomicOutputFile::Temporary::Named},
        {StraightReads, AtomicOutputFile::Temporary::Unnamed},
        {FilePipeline{}, AtomicOutputFile::Temporary::Unnamed},
    };
    for (const auto& setup : setups) {
        setFilePipeline(setup.settings);
        AtomicOutputFile::setDefaultTemporary(setup.temporary);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", read ahead from " + std::to_string(setup.settings.readAheadFrom)
                         + ", " + std::to_string(setup.settings.cores) + " cores");
            writeAll(path("plain"), plain);
            writeAll(path("target"), "older");
            writeAll(path("target.tag"), "older tag");
            const std::vector<std::string> before = names();
            // The flag makes the input be cut only once, at the first progress report. Later
            // reports see it set and do nothing.
            bool cut = false;
            const Arm arm = [&](TCryptEngine& e) {
                e.OnChange = [&](TCryptEngine& sender) {
                    if (!cut && sender.Progress() > 0) {
                        // The input is cut to half its size, 2 MiB of 4 MiB, after the engine has
                        // begun and taken the size it expects to read.
                        fs::resize_file(path("plain"), plain.size() / 2);
                        cut = true;
                    }
                };
            };
            try {
                c.run(arm);
                ADD_FAILURE() << "a file cut short was read as if whole";
            } catch (const EFileError& error) {
                // The exact message is required, so a generic read error or an early end taken as
                // success does not pass.
                EXPECT_EQ(std::string(error.what()),
                          "Cannot read file \"" + path("plain").string() + "\". It became shorter while it was read.");
            }
            // This shows the cut really happened, so the exception above came from it.
            EXPECT_TRUE(cut);
            EXPECT_EQ(names(), before);
            EXPECT_TRUE(readAll(path("target")) == "older");
            EXPECT_TRUE(readAll(path("target.tag")) == "older tag");
        }
    }
}

namespace {

// Files larger than the limit cannot be written: a write that fails in the
// middle of a regular file, as a full disk makes it fail.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first. Its default action ends the process, whereas when it is ignored
    // the write fails with "File too large", which is what the tests look for.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        // Only the soft limit is lowered, so the destructor can raise it back to the previous
        // value.
        rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The destructor restores the limit and then the signal handler, in the reverse of the order
    // the constructor set them.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    // Copying is deleted, so the restore happens exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace

// A write that fails behind the engine fails the operation with the file's
// own message: to a regular file (the older target stays, nothing is left
// beside it) and to /dev/full, with small blocks and with the programs' own.
TEST_F(FilePipelineTest, WriteFailureFailsTheOperationAndLeavesNoOutput)
{
    std::mt19937 rng(11);
    // 3 MiB plus 5 bytes is well past the 1 MiB limit, so the write fails partway through the
    // output.
    const std::string plain = randomBytes(rng, (3 << 20) + 5);
    writeAll(path("plain"), plain);
    const struct {
        const char* name;
        std::function<void(const fs::path& out)> run;
    } cases[] = {
        {"aes", [&](auto& out) { aesCtr().EncryptFileW(path("plain"), out); }},
        {"gcm", [&](auto& out) { gcm().EncryptAndGenerateFromFile(path("plain"), out, "", path("tag")); }},
        {"speck", [&](auto& out) { speck().EncryptFileW(path("plain"), out); }},
        {"salsa", [&](auto& out) { salsa().EncryptFile(path("plain"), out); }},
    };
    for (const FilePipeline& settings : {SmallBlocks, FilePipeline{}}) {
        setFilePipeline(settings);
        for (const auto temporary : {AtomicOutputFile::Temporary::Unnamed, AtomicOutputFile::Temporary::Named}) {
            AtomicOutputFile::setDefaultTemporary(temporary);
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(settings.blockBytes));
                writeAll(path("target"), "older");
                const std::vector<std::string> before = names();
                {
                    // The limit is scoped, so it is lifted before the checks below and before
                    // /dev/full is tried.
                    const FileSizeLimit limit(1 << 20);
                    try {
                        c.run(path("target"));
                        ADD_FAILURE() << "a failed write was taken for success";
                    } catch (const EFileError& error) {
                        EXPECT_EQ(std::string(error.what()),
                                  "Cannot write file \"" + path("target").string() + "\". File too large");
                    }
                }
                EXPECT_EQ(names(), before);
                EXPECT_TRUE(readAll(path("target")) == "older");

                try {
                    // Every write to /dev/full fails with "No space left on device", so it tests a
                    // failing output that is not a regular file.
                    c.run("/dev/full");
                    ADD_FAILURE() << "writing to /dev/full was taken for success";
                } catch (const EFileError& error) {
                    EXPECT_EQ(std::string(error.what()), "Cannot write file \"/dev/full\". No space left on device");
                }
                // Nothing may appear in the scratch folder even though the output is outside it.
                EXPECT_EQ(names(), before);
            }
        }
    }
}

// Reads that follow seeks get the bytes at the new position, wherever the
// thread had got to (or straight from the file, without one); a read beyond
// the end gets nothing.
TEST_F(FilePipelineTest, ReadAheadFollowsSeeks)
{
    for (const FilePipeline& settings : {SmallBlocks, StraightReads})
        readAfterSeeks(settings);
}

// A reader thread starts only where the cores leave one for it beside the
// engine and the outputs written behind at the first read.
TEST_F(FilePipelineTest, ReadsAheadOnlyWithACoreOfItsOwn)
{
    writeAll(path("in"), std::string(20000, 'x'));
    const struct {
        unsigned cores;
        int writers;
        bool thread;
    } cases[] = {{2, 0, true}, {2, 1, false}, {3, 1, true}, {3, 2, false}, {1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cores) + " cores, " + std::to_string(c.writers) + " outputs");
        std::vector<std::unique_ptr<FileStream>> files;
        // outputs is declared after files, so every write-behind stream is destroyed before the
        // file it writes to.
        std::vector<std::unique_ptr<WriteBehindStream>> outputs;
        for (int i = 0; i < c.writers; ++i) {
            files.push_back(std::make_unique<FileStream>(path("out" + std::to_string(i)), FileStream::Mode::Create));
            outputs.push_back(std::make_unique<WriteBehindStream>(*files.back(), SmallBlocks));
        }
        ReadAheadStream stream(std::make_unique<FileStream>(path("in"), FileStream::Mode::Read),
                               FilePipeline{4096, 3, 0, c.cores});
        // The count is taken after construction and before the first read, which is where the
        // reader is expected to start.
        const std::size_t before = threadCount();
        std::uint8_t bytes[10];
        ASSERT_EQ(stream.read(bytes, sizeof bytes), sizeof bytes);
        EXPECT_EQ(bytes[9], 'x');
        EXPECT_EQ(threadCount(), before + (c.thread ? 1 : 0));
    }
}

void FilePipelineTest::readAfterSeeks(const FilePipeline& settings)
{
    SCOPED_TRACE(std::to_string(settings.cores) + " cores");
    std::mt19937 rng(3);
    const std::string bytes = randomBytes(rng, 50000);
    writeAll(path("in"), bytes);
    ReadAheadStream stream(std::make_unique<FileStream>(path("in"), FileStream::Mode::Read), settings);
    EXPECT_EQ(stream.size(), bytes.size());
    const struct {
        std::uint64_t seekTo;
        std::size_t count;
    } steps[] = {{0, 10}, {0, 20000}, {7, 4096}, {49990, 100}, {4095, 2}, {60000, 5}, {12288, 37712}, {0, 50000}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.seekTo) + " + " + std::to_string(step.count));
        stream.seek(step.seekTo);
        std::string got(step.count, '\0');
        const std::size_t n = stream.read(reinterpret_cast<std::uint8_t*>(got.data()), step.count);
        got.resize(n);
        // substr clamps the count, so a read near the end expects only the bytes that exist.
        const std::string expected = step.seekTo < bytes.size() ? bytes.substr(step.seekTo, step.count) : "";
        EXPECT_TRUE(got == expected);
        // The position moves by what was read, even past the end. The seek to 60000 stays at
        // 60000.
        EXPECT_EQ(stream.position(), step.seekTo + n);
    }
    // Reading on in small pieces continues where the last seek left off.
    stream.seek(100);
    std::string pieces;
    std::uint8_t piece[333];
    while (const std::size_t n = stream.read(piece, sizeof piece))
        pieces.append(reinterpret_cast<const char*>(piece), n);
    EXPECT_TRUE(pieces == bytes.substr(100));
    // A read after the end keeps returning 0.
    EXPECT_EQ(stream.read(piece, sizeof piece), 0u);
}

// A header rewritten after the body, the position and the size as a file
// stream reports them while blocks are still in flight.
TEST_F(FilePipelineTest, WriteBehindKeepsPositionsAndSeeks)
{
    std::mt19937 rng(5);
    // 30001 bytes are written in steps of 1000, so the last write is a single byte.
    const std::string body = randomBytes(rng, 30001);
    FileStream file(path("out"), FileStream::Mode::Create);
    {
        WriteBehindStream stream(file, SmallBlocks);
        const std::string placeholder(16, '?');
        // A placeholder header is written first, to be rewritten once the body follows it.
        stream.write(reinterpret_cast<const std::uint8_t*>(placeholder.data()), placeholder.size());
        for (std::size_t at = 0; at < body.size(); at += 1000) {
            const std::size_t n = std::min<std::size_t>(1000, body.size() - at);
            stream.write(reinterpret_cast<const std::uint8_t*>(body.data() + at), n);
            EXPECT_EQ(stream.position(), 16 + at + n);
        }
        // The size counts blocks still waiting to be written, not just those already in the file.
        EXPECT_EQ(stream.size(), 16 + body.size());
        stream.seek(0);
        stream.write(reinterpret_cast<const std::uint8_t*>("0123456789abcdef"), 16);
        EXPECT_EQ(stream.position(), 16u);
        stream.seek(16 + body.size());
        stream.write(reinterpret_cast<const std::uint8_t*>("end"), 3);
        // Read back through the same stream: the rewritten header is there.
        stream.seek(0);
        std::uint8_t header[16];
        // Reading through the write-behind stream must see the rewritten header even while it may
        // not yet be in the file.
        ASSERT_EQ(stream.read(header, sizeof header), sizeof header);
        EXPECT_EQ(std::string(header, header + sizeof header), "0123456789abcdef");
        EXPECT_EQ(stream.position(), 16u);
        // The flush pushes every block into the file before the stream goes. Without it, the bytes
        // would be dropped, as the second part shows.
        stream.flush();
    }
    // The file is closed only after the stream that wrote through it is gone.
    file.close();
    EXPECT_TRUE(readAll(path("out")) == "0123456789abcdef" + body + "end");

    // What was never flushed is dropped with the stream, and nothing waits for it.
    FileStream dropped(path("dropped"), FileStream::Mode::Create);
    {
        WriteBehindStream stream(dropped, SmallBlocks);
        // 100 bytes are written and never flushed.
        stream.write(reinterpret_cast<const std::uint8_t*>(body.data()), 100);
    }
    dropped.close();
    // Zero bytes in the file show that destroying an unflushed stream drops its blocks instead of
    // writing them.
    EXPECT_EQ(fs::file_size(path("dropped")), 0u);
}
