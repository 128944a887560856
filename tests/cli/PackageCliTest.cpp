// The package verbs, run for real: packages made here open here, protected
// ones only with their passphrase or private key, hostile ones not at all.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The package verbs are run as real processes in a directory named by the process id: the fixture
// writes an info text and a 100000-byte payload, and make, open and openPackage build argument
// lists for run() or runWithErrors(). storedZip rebuilds packages by hand from the members a
// successful open gave back, so one test can alter a package one way per case and check that open
// refuses it. A refusal is checked by exit status 1, the reason on standard error, empty standard
// output and no --to directory. InfoText's lines end in CRLF; OpenedInfo below holds the same
// lines with LF, as open prints them.
const std::string InfoText = "AES\r\nCBC\r\nhexa\r\n256\r\nK3Y-in-the-info\r\nAB12\r\nC:\\docs\\data.bin.enc\r\n";

// A zip of stored members written by hand, so that a test can give its
// members any name at all.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& members)
{
    // Standard reflected CRC-32 computed bit by bit: each byte is xored into the low bits, then
    // each of eight shifts xors in the polynomial only when the bit shifted out was 1, because 0u
    // - (crc & 1u) is all ones or zero.
    auto crc32 = [](const std::string& data) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char c : data) {
            crc ^= c;
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        // The final inversion makes an empty string give 0, since the start value 0xFFFFFFFF is
        // returned inverted.
        return ~crc;
    };
    // Appends the low `bytes` bytes of v, least significant first: v = 0x0102 with bytes = 2
    // appends 0x02, then 0x01.
    auto le = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string body, central;
    for (const auto& [name, data] : members) {
        // The body size before this member is appended is where its local header starts; the
        // central entry written at the end of the loop points back to it.
        const std::uint32_t offset = static_cast<std::uint32_t>(body.size());
        const std::uint32_t crc = crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        const auto nameLength = static_cast<std::uint32_t>(name.size());
        le(body, 0x04034b50, 4);
        // Version needed 20, then flags, method 0 (stored, no compression), time and date, all
        // zero.
        le(body, 20, 2), le(body, 0, 2), le(body, 0, 2), le(body, 0, 2), le(body, 0, 2);
        // Compressed and uncompressed sizes are the same because members are stored; the extra
        // field length is 0.
        le(body, crc, 4), le(body, size, 4), le(body, size, 4), le(body, nameLength, 2), le(body, 0, 2);
        body += name + data;
        // The central directory entry repeats the member's fields, with version made by and
        // version needed both 20, and zero comment length, disk number and attributes.
        le(central, 0x02014b50, 4);
        le(central, 20, 2), le(central, 20, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 2),
            le(central, 0, 2);
        le(central, crc, 4), le(central, size, 4), le(central, size, 4), le(central, nameLength, 2);
        le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 4);
        le(central, offset, 4);
        central += name;
    }
    // The central directory follows the bodies directly, so its offset in the end record is
    // body.size().
    std::string zip = body + central;
    le(zip, 0x06054b50, 4);
    le(zip, 0, 2), le(zip, 0, 2);
    // The member count is written twice: entries on this disk and entries in total.
    le(zip, static_cast<std::uint32_t>(members.size()), 2), le(zip, static_cast<std::uint32_t>(members.size()), 2);
    le(zip, static_cast<std::uint32_t>(central.size()), 4), le(zip, static_cast<std::uint32_t>(body.size()), 4);
    le(zip, 0, 2);
    return zip;
}

// Like run(), with standard error kept too: the refusals are said there.
struct CliRunWithErrors {
    // The exit code, or -1 when popen failed or the process did not exit normally.
    int status;
    std::string out;
    std::string err;
};

// Runs the command through the shell with every argument quoted; standard error is redirected into
// errFile and read only after pclose has waited for the process, so the file is complete. Each
// call overwrites errFile.
CliRunWithErrors runWithErrors(const std::vector<std::string>& args, const fs::path& errFile)
{
    std::string command = quoted(CRYVAULT_CLI_PATH);
    for (const auto& arg : args)
        command += ' ' + quoted(arg);
    command += " 2>" + quoted(errFile.string());
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {-1, {}, {}};
    std::string out;
    char chunk[4096];
    std::size_t got = 0;
    // Reads standard output until fread returns 0, at the end of the stream.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, got);
    const int raw = pclose(pipe);
    std::ifstream in(errFile, std::ios::binary);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
            out,
            {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
}

// The fixture directory comes from the build; FixturePassphrase must be the passphrase those
// fixtures were made with.
const fs::path Fixtures = CRYVAULT_PACKAGE_FIXTURES;
const std::string FixturePassphrase = "fixture passphrase";

class PackageCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("cryvault-package-cli-" + std::to_string(::getpid()));
        // Removing first clears a directory a killed earlier run of the same process id may have
        // left.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        std::string data;
        for (int i = 0; i < 100000; ++i)
            data += static_cast<char>(i * 131 + (i >> 7));
        write("data.bin.enc", data);
        write("info.txt", InfoText);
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
    // Always writes p.zip from info.txt and data.bin.enc; extra arguments are appended after the
    // defaults.
    CliRun make(std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> args{
            "package", "make", "--info", path("info.txt"), "--files", path("data.bin.enc"), "--out", path("p.zip")};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }
    // Opens p.zip through run(), which keeps no standard error; openPackage takes any package path
    // and keeps it.
    CliRun open(const std::string& to, std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> args{"package", "open", "--in", path("p.zip"), "--to", path(to)};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }

    CliRunWithErrors openPackage(const fs::path& package, const std::string& to,
                                 std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> args{"package", "open", "--in", package.string(), "--to", path(to)};
        args.insert(args.end(), extra.begin(), extra.end());
        return runWithErrors(args, m_dir / "stderr.txt");
    }
    // The members of a package this test made, as a successful open gives them.
    std::vector<std::pair<std::string, std::string>> membersOf(const std::string& to,
                                                               const std::vector<std::string>& names) const
    {
        std::vector<std::pair<std::string, std::string>> members;
        for (const auto& name : names)
            members.emplace_back(name, read(to + "/" + name));
        return members;
    }

    const std::string OpenedInfo = "AES\nCBC\nhexa\n256\nK3Y-in-the-info\nAB12\nC:\\docs\\data.bin.enc\n";
    fs::path m_dir;
};

TEST_F(PackageCli, MadePackageOpensWithItsInformationAndFiles)
{
    const CliRun made = make();
    ASSERT_EQ(made.status, 0);
    // The count printed is 3 although two files are named on the command line.
    EXPECT_EQ(made.out, "Added 3 Files To " + path("p.zip") + "\n");
    const CliRun opened = open("out");
    ASSERT_EQ(opened.status, 0);
    EXPECT_EQ(opened.out, OpenedInfo);
    EXPECT_EQ(read("out/data.bin.enc"), read("data.bin.enc"));
    EXPECT_TRUE(fs::exists(m_dir / "out" / "W8754PNC.Txt"));
    EXPECT_FALSE(fs::exists(m_dir / "out" / "W8754ENC.Txt"));
    // The key text from the info must not appear in the package's bytes.
    EXPECT_EQ(read("p.zip").find("K3Y-in-the-info"), std::string::npos);
}

TEST_F(PackageCli, PassphrasePackageOpensOnlyWithThePassphrase)
{
    ASSERT_EQ(make({"--passphrase", "tr0ub4dor"}).status, 0);
    EXPECT_EQ(open("out").status, 1);
    EXPECT_EQ(open("out", {"--passphrase", "tr0ub4door"}).status, 1);
    // Neither failed open creates the destination directory.
    EXPECT_FALSE(fs::exists(m_dir / "out"));
    const CliRun opened = open("out", {"--passphrase", "tr0ub4dor"});
    ASSERT_EQ(opened.status, 0);
    EXPECT_EQ(opened.out, OpenedInfo);
    EXPECT_EQ(read("out/data.bin.enc"), read("data.bin.enc"));
}

TEST_F(PackageCli, RecipientPackageOpensOnlyWithTheMatchingPrivateKey)
{
    // keyLines must yield exactly the modulus, public and private entries used below.
    const auto recipient = keyLines(run({"rsa", "keygen", "--bits", "2048"}).out);
    const auto stranger = keyLines(run({"rsa", "keygen", "--bits", "2048"}).out);
    ASSERT_EQ(recipient.size(), 3u);
    ASSERT_EQ(stranger.size(), 3u);
    ASSERT_EQ(
        make({"--recipient-modulus", recipient.at("modulus"), "--recipient-public", recipient.at("public")}).status, 0);
    EXPECT_EQ(open("out", {"--modulus", stranger.at("modulus"), "--private", stranger.at("private")}).status, 1);
    EXPECT_FALSE(fs::exists(m_dir / "out"));
    const CliRun opened = open("out", {"--modulus", recipient.at("modulus"), "--private", recipient.at("private")});
    ASSERT_EQ(opened.status, 0);
    EXPECT_EQ(opened.out, OpenedInfo);
}

TEST_F(PackageCli, HostilePackagesWriteNothing)
{
    // Three member names that point outside the destination: a parent-relative one, an absolute
    // one and a backslash parent-relative one.
    for (const char* name : {"../evil.txt", "/tmp/evil-cryvault.txt", "..\\evil.txt"}) {
        write("p.zip", storedZip({{name, "owned"}, {"W8754PNC.Txt", "ABC\r\n"}, {"W8754ENC.Txt.enc", "x"}}));
        // The destination deep/out does not exist yet, so a refusal must not create it or its
        // parent.
        EXPECT_EQ(open("deep/out").status, 1) << name;
        EXPECT_FALSE(fs::exists(m_dir / "deep" / "out")) << name;
        EXPECT_FALSE(fs::exists(m_dir / "deep" / "evil.txt")) << name;
        EXPECT_FALSE(fs::exists(m_dir / "evil.txt")) << name;
        EXPECT_FALSE(fs::exists("/tmp/evil-cryvault.txt")) << name;
    }
    // An ordinary zip is no package: refused, nothing unpacked.
    write("p.zip", storedZip({{"notes.txt", "hello"}}));
    EXPECT_EQ(open("plain").status, 1);
    EXPECT_FALSE(fs::exists(m_dir / "plain"));
}

// Each change an attacker could make to a passphrase package is refused,
// with nothing unpacked and no information printed. The tampered packages
// are assembled from the members of a genuine one.
TEST_F(PackageCli, TamperedProtectedPackagesAreRefused)
{
    write("data.bin.tag", std::string(16, 'T'));
    const std::vector<std::string> passphrase{"--passphrase", "tr0ub4dor"};
    const CliRun made =
        run({"package", "make", "--info", path("info.txt"), "--files",
             path("data.bin.enc") + "," + path("data.bin.tag"), "--out", path("p.zip"), "--passphrase", "tr0ub4dor"});
    ASSERT_EQ(made.status, 0);
    ASSERT_EQ(open("genuine", passphrase).status, 0);
    const auto genuine = membersOf("genuine", {"data.bin.enc", "data.bin.tag", "W8754MAN.Txt.enc", "W8754PWD.Txt"});
    ASSERT_EQ(genuine[0].second, read("data.bin.enc"));

    auto without = [&](const std::string& name) {
        auto members = genuine;
        std::erase_if(members, [&](const auto& m) { return m.first == name; });
        return members;
    };
    auto with = [&](const std::string& name, const std::string& bytes) {
        auto members = genuine;
        for (auto& m : members)
            if (m.first == name)
                m.second = bytes;
        return members;
    };
    std::string swapped = genuine[0].second;
    // A one-bit change at byte 500 keeps the payload's length.
    swapped[500] = static_cast<char>(swapped[500] ^ 0x20);
    const std::string& manifest = genuine[2].second;
    auto added = genuine;
    added.emplace_back("extra.txt", "planted");
    // Each case is a name, the members to zip and a text standard error must contain; an empty
    // text marks a case that must open.
    const std::vector<std::tuple<std::string, std::vector<std::pair<std::string, std::string>>, std::string>> cases{
        {"rebuilt unchanged", genuine, ""},
        {"swapped payload", with("data.bin.enc", swapped), "\"data.bin.enc\" was changed after packing"},
        {"attacker's payload", with("data.bin.enc", "attacker's bytes"), "\"data.bin.enc\" was changed after packing"},
        {"cut information", with("W8754MAN.Txt.enc", manifest.substr(0, 16) + manifest.substr(32)),
         "its manifest does not verify"},
        {"added member", added, "\"extra.txt\" was not packed by its maker"},
        {"removed member", without("data.bin.tag"), "\"data.bin.tag\" is missing"},
    };
    for (const auto& [name, members, reason] : cases) {
        write("p.zip", storedZip(members));
        const auto opened = openPackage(m_dir / "p.zip", "out", passphrase);
        if (reason.empty()) {
            // The rebuilt package shows that only the change is refused.
            EXPECT_EQ(opened.status, 0) << name << ": " << opened.err;
            EXPECT_EQ(opened.out, OpenedInfo) << name;
            // Removing the output keeps the next case's check that no directory was created
            // meaningful.
            fs::remove_all(m_dir / "out");
            continue;
        }
        EXPECT_EQ(opened.status, 1) << name;
        EXPECT_NE(opened.err.find("refused and nothing was unpacked"), std::string::npos) << name << ": " << opened.err;
        EXPECT_NE(opened.err.find(reason), std::string::npos) << name << ": " << opened.err;
        EXPECT_EQ(opened.out, "") << name;
        EXPECT_FALSE(fs::exists(m_dir / "out")) << name;
    }
}

// An open package where a protected one was expected: refused with the
// reason, whichever secret was given; opened without one, as it is.
TEST_F(PackageCli, AnUnprotectedSubstituteIsRefusedWhenASecretIsGiven)
{
    // A distinct key in the info lets the accepted open be recognised by its output.
    write("info.txt", "AES\r\nCBC\r\nhexa\r\n256\r\nATTACKER-KNOWS-THIS\r\nAB12\r\nC:\\docs\\data.bin.enc\r\n");
    ASSERT_EQ(make().status, 0);
    const auto recipient = keyLines(read((Fixtures / "recipient-key.txt").string()));
    for (const auto& secret : std::vector<std::vector<std::string>>{
             {"--passphrase", FixturePassphrase},
             {"--modulus", recipient.at("modulus"), "--private", recipient.at("private")}}) {
        const auto opened = openPackage(m_dir / "p.zip", "out", secret);
        EXPECT_EQ(opened.status, 1) << secret[0];
        // Standard error must be exactly this one line, for either kind of secret.
        EXPECT_EQ(opened.err, "This package is not protected: anyone could have made or changed it.\n") << secret[0];
        EXPECT_EQ(opened.out, "") << secret[0];
        EXPECT_FALSE(fs::exists(m_dir / "out")) << secret[0];
    }
    const auto accepted = openPackage(m_dir / "p.zip", "out");
    EXPECT_EQ(accepted.status, 0);
    EXPECT_NE(accepted.out.find("ATTACKER-KNOWS-THIS"), std::string::npos);
}

// The fixtures of every kind open with their secret; the first protected
// form says it is not tamper-proof.
TEST_F(PackageCli, FixturesOfEveryKindOpen)
{
    const auto recipient = keyLines(read((Fixtures / "recipient-key.txt").string()));
    const std::string info = "AES\nCBC\nhexa\n256\nFIXTURE-K3Y-0123456789abcdefghij\nAB12\nC:\\docs\\data.bin.enc\n";
    // The third field says whether standard error must warn that the package is not tamper-proof.
    const std::vector<std::tuple<std::string, std::vector<std::string>, bool>> cases{
        {"open.zip", {}, false},
        {"passphrase-format1.zip", {"--passphrase", FixturePassphrase}, true},
        {"passphrase-format2.zip", {"--passphrase", FixturePassphrase}, false},
        {"recipient-format2.zip", {"--modulus", recipient.at("modulus"), "--private", recipient.at("private")}, false},
    };
    for (const auto& [fixture, secret, firstForm] : cases) {
        const auto opened = openPackage(Fixtures / fixture, "out", secret);
        EXPECT_EQ(opened.status, 0) << fixture << ": " << opened.err;
        EXPECT_EQ(opened.out, info) << fixture;
        EXPECT_EQ(read("out/data.bin.enc"), read((Fixtures / "data.bin.enc").string())) << fixture;
        EXPECT_EQ(opened.err.find("not tamper-proof") != std::string::npos, firstForm) << fixture << ": " << opened.err;
        // The warning that the package is not protected is expected exactly when no secret is
        // given.
        EXPECT_EQ(opened.err.find("not protected: anyone could have made") != std::string::npos, secret.empty())
            << fixture << ": " << opened.err;
        fs::remove_all(m_dir / "out");
    }
    // Without the passphrase a protected fixture stays shut.
    EXPECT_EQ(openPackage(Fixtures / "passphrase-format2.zip", "out").status, 1);
    EXPECT_FALSE(fs::exists(m_dir / "out"));
}

TEST_F(PackageCli, UsageErrors)
{
    // Exit 2 for each usage error: a passphrase together with a recipient, a make without --files
    // and --out, an unknown package verb and a recipient key the tool rejects.
    EXPECT_EQ(make({"--passphrase", "p", "--recipient-modulus", "00"}).status, 2);
    EXPECT_EQ(run({"package", "make", "--info", path("info.txt")}).status, 2);
    EXPECT_EQ(run({"package", "unpack"}).status, 2);
    EXPECT_EQ(make({"--recipient-modulus", "0011", "--recipient-public", "03"}).status, 2);
    // None of these usage errors may leave a package behind.
    EXPECT_FALSE(fs::exists(m_dir / "p.zip"));
}

} // namespace
