// The package verbs, run for real: packages made here open here, protected
// ones only with their passphrase or private key, hostile ones not at all.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string InfoText = "AES\r\nCBC\r\nhexa\r\n256\r\nK3Y-in-the-info\r\nAB12\r\nC:\\docs\\data.bin.enc\r\n";

// A zip of stored members written by hand, so that a test can give its
// members any name at all.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& members)
{
    auto crc32 = [](const std::string& data) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char c : data) {
            crc ^= c;
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    auto le = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string body, central;
    for (const auto& [name, data] : members) {
        const std::uint32_t offset = static_cast<std::uint32_t>(body.size());
        const std::uint32_t crc = crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        const auto nameLength = static_cast<std::uint32_t>(name.size());
        le(body, 0x04034b50, 4);
        le(body, 20, 2), le(body, 0, 2), le(body, 0, 2), le(body, 0, 2), le(body, 0, 2);
        le(body, crc, 4), le(body, size, 4), le(body, size, 4), le(body, nameLength, 2), le(body, 0, 2);
        body += name + data;
        le(central, 0x02014b50, 4);
        le(central, 20, 2), le(central, 20, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 2),
            le(central, 0, 2);
        le(central, crc, 4), le(central, size, 4), le(central, size, 4), le(central, nameLength, 2);
        le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 4);
        le(central, offset, 4);
        central += name;
    }
    std::string zip = body + central;
    le(zip, 0x06054b50, 4);
    le(zip, 0, 2), le(zip, 0, 2);
    le(zip, static_cast<std::uint32_t>(members.size()), 2), le(zip, static_cast<std::uint32_t>(members.size()), 2);
    le(zip, static_cast<std::uint32_t>(central.size()), 4), le(zip, static_cast<std::uint32_t>(body.size()), 4);
    le(zip, 0, 2);
    return zip;
}

std::map<std::string, std::string> keyLines(const std::string& out)
{
    std::map<std::string, std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(": ");
        if (colon != std::string::npos)
            lines[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return lines;
}

class PackageCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("cryvault-package-cli-" + std::to_string(::getpid()));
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
    CliRun make(std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> args{"package", "make", "--info", path("info.txt"), "--files",
                                      path("data.bin.enc"), "--out", path("p.zip")};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }
    CliRun open(const std::string& to, std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> args{"package", "open", "--in", path("p.zip"), "--to", path(to)};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }

    const std::string OpenedInfo = "AES\nCBC\nhexa\n256\nK3Y-in-the-info\nAB12\nC:\\docs\\data.bin.enc\n";
    fs::path m_dir;
};

TEST_F(PackageCli, MadePackageOpensWithItsInformationAndFiles)
{
    const CliRun made = make();
    ASSERT_EQ(made.status, 0);
    EXPECT_EQ(made.out, "Added 3 Files To " + path("p.zip") + "\n");
    const CliRun opened = open("out");
    ASSERT_EQ(opened.status, 0);
    EXPECT_EQ(opened.out, OpenedInfo);
    EXPECT_EQ(read("out/data.bin.enc"), read("data.bin.enc"));
    EXPECT_TRUE(fs::exists(m_dir / "out" / "W8754PNC.Txt"));
    EXPECT_FALSE(fs::exists(m_dir / "out" / "W8754ENC.Txt"));
    EXPECT_EQ(read("p.zip").find("K3Y-in-the-info"), std::string::npos);
}

TEST_F(PackageCli, PassphrasePackageOpensOnlyWithThePassphrase)
{
    ASSERT_EQ(make({"--passphrase", "tr0ub4dor"}).status, 0);
    EXPECT_EQ(open("out").status, 1);
    EXPECT_EQ(open("out", {"--passphrase", "tr0ub4door"}).status, 1);
    EXPECT_FALSE(fs::exists(m_dir / "out"));
    const CliRun opened = open("out", {"--passphrase", "tr0ub4dor"});
    ASSERT_EQ(opened.status, 0);
    EXPECT_EQ(opened.out, OpenedInfo);
    EXPECT_EQ(read("out/data.bin.enc"), read("data.bin.enc"));
}

TEST_F(PackageCli, RecipientPackageOpensOnlyWithTheMatchingPrivateKey)
{
    const auto recipient = keyLines(run({"rsa", "keygen", "--bits", "2048"}).out);
    const auto stranger = keyLines(run({"rsa", "keygen", "--bits", "2048"}).out);
    ASSERT_EQ(recipient.size(), 3u);
    ASSERT_EQ(stranger.size(), 3u);
    ASSERT_EQ(make({"--recipient-modulus", recipient.at("modulus"), "--recipient-public", recipient.at("public")})
                  .status,
              0);
    EXPECT_EQ(open("out", {"--modulus", stranger.at("modulus"), "--private", stranger.at("private")}).status, 1);
    EXPECT_FALSE(fs::exists(m_dir / "out"));
    const CliRun opened = open("out", {"--modulus", recipient.at("modulus"), "--private", recipient.at("private")});
    ASSERT_EQ(opened.status, 0);
    EXPECT_EQ(opened.out, OpenedInfo);
}

TEST_F(PackageCli, HostilePackagesWriteNothing)
{
    for (const char* name : {"../evil.txt", "/tmp/evil-cryvault.txt", "..\\evil.txt"}) {
        write("p.zip", storedZip({{name, "owned"}, {"W8754PNC.Txt", "ABC\r\n"}, {"W8754ENC.Txt.enc", "x"}}));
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

TEST_F(PackageCli, UsageErrors)
{
    EXPECT_EQ(make({"--passphrase", "p", "--recipient-modulus", "00"}).status, 2);
    EXPECT_EQ(run({"package", "make", "--info", path("info.txt")}).status, 2);
    EXPECT_EQ(run({"package", "unpack"}).status, 2);
    EXPECT_EQ(make({"--recipient-modulus", "0011", "--recipient-public", "03"}).status, 2);
    EXPECT_FALSE(fs::exists(m_dir / "p.zip"));
}

} // namespace
