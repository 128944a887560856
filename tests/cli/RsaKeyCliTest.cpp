// rsa import and rsa export, run for real and checked with the openssl tool.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Standard output and error together, and the exit status.
CliRun runMerged(const std::vector<std::string>& args)
{
    std::string command = quoted(CRYVAULT_CLI_PATH);
    for (const auto& arg : args)
        command += ' ' + quoted(arg);
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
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

// The openssl tool's output, or "" when it fails.
std::string openssl(const std::string& args)
{
    FILE* pipe = popen(("openssl " + args + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        out.append(chunk.data(), got);
    return pclose(pipe) == 0 ? out : std::string();
}

// "name: value" lines.
std::map<std::string, std::string> lines(const std::string& out)
{
    std::map<std::string, std::string> result;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            result[line.substr(0, colon)] = line.substr(colon + 1 < line.size() ? colon + 2 : colon + 1);
        start = end + 1;
    }
    return result;
}

// The modulus in upper-case hexadecimal as `openssl ... -noout -modulus` gives it.
std::string opensslModulus(const std::string& args)
{
    std::string out = openssl(args + " -noout -modulus");
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out.rfind("Modulus=", 0) == 0 ? out.substr(8) : std::string("(openssl failed: " + args + ")");
}

std::string stripZeros(const std::string& hex)
{
    const auto first = hex.find_first_not_of('0');
    return first == std::string::npos ? std::string() : hex.substr(first);
}

unsigned modeOf(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RsaKeyCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/cryvault-rsakeycli-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    std::string q(const std::string& name) const { return quoted(path(name)); }

    fs::path m_dir;
};

// A generated key goes out as an encrypted private key (owner-only) and as a
// public key, the openssl tool reads both, and rsa import gives back the
// lines of keygen; in hexa and in base32.
TEST_F(RsaKeyCli, ExportedKeysReadByOpenSSLAndImportedBack)
{
    for (const std::string form : {"hexa", "base32"}) {
        SCOPED_TRACE(form);
        const CliRun keygen = run({"rsa", "keygen", "--format", form});
        ASSERT_EQ(keygen.status, 0);
        auto key = lines(keygen.out);
        ASSERT_EQ(key.size(), 3u);

        const std::string priv = path(form + "-priv.pem");
        const CliRun exported =
            runMerged({"rsa", "export", "--format", form, "--modulus", key["modulus"], "--public", key["public"],
                       "--private", key["private"], "--passphrase", "s3cret", "--out", priv});
        ASSERT_EQ(exported.status, 0) << exported.out;
        EXPECT_EQ(modeOf(priv), 0600u);
        EXPECT_EQ(readText(priv).rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----", 0), 0u);
        EXPECT_NE(openssl("rsa -check -noout -passin pass:s3cret -in " + quoted(priv)).find("RSA key ok"),
                  std::string::npos);

        const std::string pub = path(form + "-pub.der");
        ASSERT_EQ(run({"rsa", "export", "--format", form, "--modulus", key["modulus"], "--public", key["public"],
                       "--private", key["private"], "--public-only", "--der", "--out", pub})
                      .status,
                  0);
        EXPECT_NE(modeOf(pub) & 0044, 0u) << "a public key needs no owner-only file";
        const std::string modulus = opensslModulus("rsa -pubin -inform DER -in " + quoted(pub));
        EXPECT_EQ(opensslModulus("rsa -passin pass:s3cret -in " + quoted(priv)), modulus);
        if (form == "hexa") {
            EXPECT_EQ(stripZeros(key["modulus"]), modulus);
        }

        const CliRun back = runMerged({"rsa", "import", "--format", form, "--in", priv, "--passphrase", "s3cret"});
        ASSERT_EQ(back.status, 0) << back.out;
        auto imported = lines(back.out);
        EXPECT_EQ(imported["modulus"], key["modulus"]);
        EXPECT_EQ(imported["private"], key["private"]);
        EXPECT_EQ(imported["public"], key["public"]);
        EXPECT_EQ(imported["bits"], "2048");

        const CliRun publicBack = run({"rsa", "import", "--format", form, "--in", pub});
        ASSERT_EQ(publicBack.status, 0);
        imported = lines(publicBack.out);
        EXPECT_EQ(imported["modulus"], key["modulus"]);
        EXPECT_EQ(imported["public"], key["public"]);
        EXPECT_EQ(imported.count("private"), 1u);
        EXPECT_EQ(imported["private"], "");
    }
}

// Files written by the openssl tool, and what goes wrong with them: each
// failure exits 1 with its message.
TEST_F(RsaKeyCli, ImportsOpenSSLFilesAndRefusesWithMessages)
{
    openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out " + q("k.pem"));
    ASSERT_TRUE(fs::exists(path("k.pem")));
    openssl("pkcs8 -topk8 -v2 aes-256-cbc -v2prf hmacWithSHA256 -passout pass:open -in " + q("k.pem") + " -out "
            + q("enc.pem"));
    openssl("req -x509 -new -subj /CN=cli -days 2 -key " + q("k.pem") + " -out " + q("cert.pem"));
    openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + q("ec.pem"));
    openssl("pkey -pubout -in " + q("ec.pem") + " -out " + q("ec-pub.pem"));
    openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + q("small.pem"));
    std::ofstream(path("garbage.bin")) << "\x30\x82\xff\xff not a key";
    const std::string modulus = opensslModulus("rsa -in " + q("k.pem"));

    const CliRun enc = runMerged({"rsa", "import", "--in", path("enc.pem"), "--passphrase", "open"});
    ASSERT_EQ(enc.status, 0) << enc.out;
    EXPECT_EQ(stripZeros(lines(enc.out)["modulus"]), modulus);
    EXPECT_EQ(lines(enc.out)["private"].size(), 768u);
    EXPECT_EQ(lines(enc.out)["bits"], "3072");

    const CliRun cert = run({"rsa", "import", "--in", path("cert.pem")});
    ASSERT_EQ(cert.status, 0);
    EXPECT_EQ(stripZeros(lines(cert.out)["modulus"]), modulus);
    EXPECT_EQ(lines(cert.out)["private"], "");

    struct Failure {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Failure> failures = {
        {{"--in", path("enc.pem"), "--passphrase", "shut"}, "Wrong passphrase"},
        {{"--in", path("enc.pem")}, "passphrase"},
        {{"--in", path("ec.pem")}, "This is not a RSA private key"},
        {{"--in", path("ec-pub.pem")}, "This is not a RSA public key"},
        {{"--in", path("small.pem")}, "RSA Key Length not supported"},
        {{"--in", path("garbage.bin")}, "Invalid key data"},
        {{"--in", path("missing.pem")}, "Cannot open file"},
    };
    for (const Failure& f : failures) {
        std::vector<std::string> args = {"rsa", "import"};
        args.insert(args.end(), f.args.begin(), f.args.end());
        const CliRun result = runMerged(args);
        EXPECT_EQ(result.status, 1) << f.args[1];
        EXPECT_NE(result.out.find(f.message), std::string::npos) << f.args[1] << ": " << result.out;
        EXPECT_EQ(result.out.find("modulus:"), std::string::npos) << "no key lines on failure";
    }
}

// Command lines that do not fit exit 2; a key the library refuses exits 1
// and leaves an existing file of the target name as it was, with no
// temporary file behind. A private key replacing a file makes it owner-only.
TEST_F(RsaKeyCli, UsageErrorsAndExistingFiles)
{
    const auto key = lines(run({"rsa", "keygen"}).out);
    ASSERT_EQ(key.size(), 3u);
    const std::vector<std::string> numbers = {"--modulus", key.at("modulus"), "--public", key.at("public")};
    const auto withNumbers = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 2, numbers.begin(), numbers.end());
        return args;
    };
    const std::string out = path("target.pem");
    const std::vector<std::vector<std::string>> usage = {
        {"rsa", "import"},
        {"rsa", "import", "--in", out, "--bogus", "1"},
        withNumbers({"rsa", "export"}),
        withNumbers({"rsa", "export", "--out", out, "--pem", "--der"}),
        withNumbers({"rsa", "export", "--out", out, "--passphrase", "p"}),
        withNumbers(
            {"rsa", "export", "--out", out, "--private", key.at("private"), "--public-only", "--passphrase", "p"}),
        withNumbers({"rsa", "export", "--out", out, "--private", key.at("private"), "--passphrase", ""}),
        {"rsa", "export", "--public", key.at("public"), "--out", out},
    };
    for (const auto& args : usage)
        EXPECT_EQ(run(args).status, 2) << args.size();
    EXPECT_FALSE(fs::exists(out));

    std::ofstream(out) << "old contents";
    fs::permissions(out, fs::perms(0644));
    std::string otherPrivate = key.at("private");
    otherPrivate[10] = otherPrivate[10] == 'A' ? 'B' : 'A';
    const CliRun mismatched = runMerged(withNumbers({"rsa", "export", "--out", out, "--private", otherPrivate}));
    EXPECT_EQ(mismatched.status, 1);
    EXPECT_NE(mismatched.out.find("does not fit together"), std::string::npos) << mismatched.out;
    const CliRun small = runMerged({"rsa", "export", "--modulus", "C5", "--public", "010001", "--out", out});
    EXPECT_EQ(small.status, 1);
    EXPECT_NE(small.out.find("RSA Key Length not supported"), std::string::npos) << small.out;
    EXPECT_EQ(readText(out), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);

    ASSERT_EQ(run(withNumbers({"rsa", "export", "--out", out, "--private", key.at("private")})).status, 0);
    EXPECT_EQ(modeOf(out), 0600u);
    EXPECT_EQ(readText(out).rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
    EXPECT_NE(openssl("pkey -noout -check -in " + quoted(out)).find("Key is valid"), std::string::npos);
}

} // namespace
