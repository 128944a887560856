// Key import and export against the openssl tool and libcrypto: files the
// tool writes are read by us with the same numbers, files we write are read
// by the tool and pass its checks. Fixtures are made at run time in a
// temporary folder.
#include "RsaTestSupport.h"

#include "crypto/Convert.h"
#include "crypto/CryptoError.h"
#include "crypto/ByteStream.h"
#include "crypto/rsa/Der.h"
#include "crypto/rsa/KeyEncryption.h"
#include "crypto/rsa/RsaKeyFile.h"

#include <gtest/gtest.h>
#include <openssl/decoder.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>

using namespace cryvault;
using namespace rsatest;
namespace fs = std::filesystem;

namespace {

std::string shellQuoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the openssl tool; true when it exits 0. Its output lands in `output`.
bool openssl(const std::string& args, std::string* output = nullptr)
{
    FILE* pipe = popen(("openssl " + args + " 2>&1").c_str(), "r");
    if (!pipe)
        return false;
    std::string text;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        text.append(chunk.data(), got);
    const int status = pclose(pipe);
    if (output)
        *output = text;
    return status == 0;
}

Bytes readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string textOf(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes strip(const Bytes& number)
{
    return fitted(number, 0);
}

// A key file as libcrypto reads it (PEM or DER, public or private).
Pkey opensslLoad(const fs::path& path, const std::string& passphrase = {})
{
    EVP_PKEY* pkey = nullptr;
    OSSL_DECODER_CTX* ctx = OSSL_DECODER_CTX_new_for_pkey(&pkey, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    if (!passphrase.empty())
        OSSL_DECODER_CTX_set_passphrase(ctx, reinterpret_cast<const unsigned char*>(passphrase.data()),
                                        passphrase.size());
    const Bytes bytes = readBytes(path);
    const unsigned char* data = bytes.data();
    std::size_t length = bytes.size();
    OSSL_DECODER_from_data(ctx, &data, &length);
    OSSL_DECODER_CTX_free(ctx);
    return Pkey(pkey, EVP_PKEY_free);
}

Bytes opensslNumber(EVP_PKEY* pkey, const char* name)
{
    BIGNUM* value = nullptr;
    if (EVP_PKEY_get_bn_param(pkey, name, &value) != 1)
        return {};
    Bytes bytes = bytesOf(value);
    BN_clear_free(value);
    return bytes;
}

// n, e and d of an engine, as big-endian numbers without leading zeros.
KeyNumbers engineNumbers(const TRSAEncSign& rsa)
{
    KeyNumbers k;
    k.n = strip(standardBytes(rsa.modulus()));
    k.e = strip(standardBytes(rsa.PublicExponent()));
    if (!rsa.PrivateExponent().empty())
        k.d = strip(standardBytes(rsa.PrivateExponent()));
    return k;
}

KeyNumbers opensslNumbers(EVP_PKEY* pkey)
{
    KeyNumbers k;
    k.n = opensslNumber(pkey, OSSL_PKEY_PARAM_RSA_N);
    k.e = opensslNumber(pkey, OSSL_PKEY_PARAM_RSA_E);
    k.d = opensslNumber(pkey, OSSL_PKEY_PARAM_RSA_D);
    k.p = opensslNumber(pkey, OSSL_PKEY_PARAM_RSA_FACTOR1);
    k.q = opensslNumber(pkey, OSSL_PKEY_PARAM_RSA_FACTOR2);
    return k;
}

// The message of the ECryptoPack an action throws ("" when it throws none;
// any other exception fails the test).
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ECryptoPack& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not an ECryptoPack: " << e.what();
        return e.what();
    }
    return {};
}

class RsaKeyFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/cryvault-rsakeys-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s_dir = pattern;
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        fs::remove_all(s_dir, ignored);
    }

    static std::string path(const std::string& name) { return (s_dir / name).string(); }
    static std::string q(const std::string& name) { return shellQuoted(path(name)); }

    // An RSA key of `bits` made by the openssl tool (PKCS #8 PEM), made once.
    static std::string rsaKey(int bits)
    {
        const std::string name = "rsa" + std::to_string(bits) + ".pem";
        if (!fs::exists(path(name))) {
            EXPECT_TRUE(openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(bits) + " -out "
                                + q(name)));
        }
        return name;
    }

    static fs::path s_dir;
};

fs::path RsaKeyFiles::s_dir;

class RsaKeyFilesBySize : public RsaKeyFiles, public ::testing::WithParamInterface<int> {};

constexpr const char* Passphrase = "correct horse";

// Every form the tool writes, PEM and DER, read through the named import
// method and through ImportKey, gives the tool's own n, e and d; a public
// form leaves no private exponent behind.
TEST_P(RsaKeyFilesBySize, OpenSSLFormsReadWithTheSameNumbers)
{
    const int bits = GetParam();
    const std::string key = rsaKey(bits);
    const std::string b = std::to_string(bits);
    const Pkey oracle = opensslLoad(path(key));
    ASSERT_TRUE(oracle);
    const KeyNumbers expected = opensslNumbers(oracle.get());

    struct Form {
        std::string file;
        std::string command; // makes the file from the key
        TOpenSSLFileType type;
        std::function<void(TRSAEncSign&, const fs::path&)> import;
    };
    const auto pub = [](TRSAEncSign& r, const fs::path& f) { r.FromOpenSSLPublicKey(f); };
    const auto priv = [](TRSAEncSign& r, const fs::path& f) { r.FromOpenSSLPrivateKey(f); };
    const auto enc = [](TRSAEncSign& r, const fs::path& f) { r.FromOpenSSLEncPrivateKey(f, u"correct horse"); };
    const auto cert = [](TRSAEncSign& r, const fs::path& f) { r.FromOpenSSLCert(f); };
    const std::string in = "-in " + q(key);
    const std::string pass = std::string("-passout pass:'") + Passphrase + "'";
    const std::vector<Form> forms = {
        {"pkcs8.pem", "pkey " + in, TOpenSSLFileType::opensslpriv, priv},
        {"pkcs8.der", "pkey -outform DER " + in, TOpenSSLFileType::opensslpriv, priv},
        {"pkcs1.pem", "rsa -traditional " + in, TOpenSSLFileType::opensslpriv, priv},
        {"pkcs1.der", "rsa -traditional -outform DER " + in, TOpenSSLFileType::opensslpriv, priv},
        {"spki.pem", "pkey -pubout " + in, TOpenSSLFileType::opensslpub, pub},
        {"spki.der", "pkey -pubout -outform DER " + in, TOpenSSLFileType::opensslpub, pub},
        {"pkcs1pub.pem", "rsa -RSAPublicKey_out " + in, TOpenSSLFileType::opensslpub, pub},
        {"pkcs1pub.der", "rsa -RSAPublicKey_out -outform DER " + in, TOpenSSLFileType::opensslpub, pub},
        {"enc256.pem", "pkcs8 -topk8 -v2 aes-256-cbc -v2prf hmacWithSHA256 " + pass + " " + in,
         TOpenSSLFileType::opensslencpriv, enc},
        {"enc256.der", "pkcs8 -topk8 -v2 aes-256-cbc -v2prf hmacWithSHA256 -outform DER " + pass + " " + in,
         TOpenSSLFileType::opensslencpriv, enc},
        {"enc128sha1.pem", "pkcs8 -topk8 -v2 aes-128-cbc -v2prf hmacWithSHA1 " + pass + " " + in,
         TOpenSSLFileType::opensslencpriv, enc},
        {"enc192sha512.pem", "pkcs8 -topk8 -v2 aes-192-cbc -v2prf hmacWithSHA512 " + pass + " " + in,
         TOpenSSLFileType::opensslencpriv, enc},
        {"cert.pem", "req -x509 -new -subj /CN=cryvault-test -days 2 -key " + q(key), TOpenSSLFileType::opensslcert,
         cert},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.file + " (" + b + " bits)");
        const std::string file = b + form.file;
        ASSERT_TRUE(openssl(form.command + " -out " + q(file)));
        const bool isPrivate =
            form.type == TOpenSSLFileType::opensslpriv || form.type == TOpenSSLFileType::opensslencpriv;

        TRSAEncSign named;
        EXPECT_EQ(named.OpenSSLTypeFile(path(file)), form.type);
        // A stale private exponent of another key must not survive a public
        // import.
        named.setKeyLength(TRSAKeyLength::kl2048);
        named.setPrivateExponent(std::u16string(512, u'1'));
        form.import(named, path(file));
        EXPECT_EQ(named.keyLengthBits(), bits);
        const KeyNumbers got = engineNumbers(named);
        EXPECT_EQ(got.n, expected.n);
        EXPECT_EQ(got.e, expected.e);
        EXPECT_EQ(got.d, isPrivate ? expected.d : Bytes{});

        TRSAEncSign generic;
        generic.setOutputFormat(TConvertType::base64);
        const Bytes bytes = readBytes(path(file));
        EXPECT_EQ(generic.ImportKey(bytes, std::u16string_view(u"correct horse")), form.type);
        TConvert convert(TConvertType::base64);
        EXPECT_EQ(generic.modulus(), convert.ConvertForm(named.modulus(), TConvertType::hexa, TConvertType::base64));
    }
}

// What we export is read by the tool: its consistency check of the private
// key passes (p, q and the CRT values we computed from n, e and d), and it
// finds the same numbers.
TEST_P(RsaKeyFilesBySize, ExportedKeysReadByOpenSSL)
{
    const int bits = GetParam();
    const std::string b = std::to_string(bits);
    const Pkey oracle = opensslLoad(path(rsaKey(bits)));
    ASSERT_TRUE(oracle);
    const KeyNumbers expected = opensslNumbers(oracle.get());
    const std::size_t k = static_cast<std::size_t>(bits) / 8;
    TRSAEncSign rsa;
    rsa.setKeyLength(bits == 4096       ? TRSAKeyLength::kl4096
                         : bits == 3072 ? TRSAKeyLength::kl3072
                                        : TRSAKeyLength::kl2048);
    rsa.setModulus(engineHex(expected.n, k));
    rsa.setPublicExponent(engineHex(expected.e, 32));
    rsa.setPrivateExponent(engineHex(expected.d, k));

    struct Export {
        std::string file;
        ByteBuffer bytes;
        std::string check; // openssl command over the file
        bool isPrivate;
        std::string passphrase;
    };
    std::vector<Export> exports;
    exports.push_back({"ours-pub.pem", rsa.ExportPublicKey(TKeyFileEncoding::pem), "pkey -pubin -noout", false, {}});
    exports.push_back(
        {"ours-pub.der", rsa.ExportPublicKey(TKeyFileEncoding::der), "pkey -pubin -inform DER -noout", false, {}});
    exports.push_back({"ours-priv.pem", rsa.ExportPrivateKey(TKeyFileEncoding::pem), "rsa -check -noout", true, {}});
    exports.push_back(
        {"ours-priv.der", rsa.ExportPrivateKey(TKeyFileEncoding::der), "rsa -check -noout -inform DER", true, {}});
    exports.push_back({"ours-enc.pem", rsa.ExportPrivateKey(TKeyFileEncoding::pem, u"pässwörd"),
                       "rsa -check -noout -passin pass:pässwörd", true, "pässwörd"});
    for (const Export& e : exports) {
        SCOPED_TRACE(e.file + " (" + b + " bits)");
        const std::string file = b + e.file;
        writeBytes(path(file), e.bytes.bytes());
        std::string output;
        EXPECT_TRUE(openssl(e.check + " -in " + q(file), &output)) << output;
        if (e.isPrivate) {
            EXPECT_NE(output.find("RSA key ok"), std::string::npos) << output;
        }
        const Pkey read = opensslLoad(path(file), e.passphrase);
        ASSERT_TRUE(read);
        const KeyNumbers got = opensslNumbers(read.get());
        EXPECT_EQ(got.n, expected.n);
        EXPECT_EQ(got.e, expected.e);
        if (e.isPrivate) {
            EXPECT_EQ(got.d, expected.d);
            // The same two primes, the larger first as we write them.
            const std::set<Bytes> primes = {expected.p, expected.q};
            EXPECT_EQ((std::set<Bytes>{got.p, got.q}), primes);
        }
    }
    // The PEM armour is the tool's own, label and line length included.
    std::string reencoded;
    ASSERT_TRUE(openssl("pkey -pubin -in " + q(b + "ours-pub.pem"), &reencoded));
    EXPECT_EQ(reencoded, textOf(exports[0].bytes.toVector()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RsaKeyFilesBySize, ::testing::Values(2048, 3072, 4096));

// Keys this library generates (a random prime e of up to 256 bits, d modulo
// (p-1)(q-1)) export to files the tool accepts and checks, and import back
// to the same three numbers.
TEST_F(RsaKeyFiles, GeneratedKeysExportAndImportBack)
{
    for (const TRSAKeyLength length : {TRSAKeyLength::kl2048, TRSAKeyLength::kl4096}) {
        TRSAEncSign rsa;
        rsa.setKeyLength(length);
        rsa.GenerateKeys();
        const std::string file = "generated" + std::to_string(rsa.keyLengthBits()) + ".pem";
        writeBytes(path(file), rsa.ExportPrivateKey(TKeyFileEncoding::pem, u"pw").bytes());
        std::string output;
        EXPECT_TRUE(openssl("pkey -passin pass:pw -noout -check -in " + q(file), &output)) << output;
        EXPECT_NE(output.find("Key is valid"), std::string::npos) << output;

        TRSAEncSign back;
        back.FromOpenSSLEncPrivateKey(path(file), u"pw");
        EXPECT_EQ(back.keyLength(), length);
        EXPECT_EQ(back.modulus(), rsa.modulus());
        EXPECT_EQ(back.PublicExponent(), rsa.PublicExponent());
        EXPECT_EQ(back.PrivateExponent(), rsa.PrivateExponent());
    }
}

// Encrypted keys: the right passphrase opens them, a wrong or missing one
// is refused with a message saying so, and the engine keeps its old key.
TEST_F(RsaKeyFiles, EncryptedKeyPassphrases)
{
    const std::string key = rsaKey(2048);
    ASSERT_TRUE(openssl("pkcs8 -topk8 -v2 aes-256-cbc -v2prf hmacWithSHA256 -passout pass:right -in " + q(key)
                        + " -out " + q("pp.pem")));
    TRSAEncSign rsa;
    rsa.FromOpenSSLEncPrivateKey(path("pp.pem"), u"right");
    const std::u16string modulus = rsa.modulus();
    const std::u16string d = rsa.PrivateExponent();
    ASSERT_FALSE(d.empty());

    // Enough wrong passphrases that one passing the padding by chance (about
    // 1 in 256) would still be caught by the structure check.
    for (int i = 0; i < 40; ++i) {
        const std::u16string wrong = u"wrong" + std::u16string(1, static_cast<char16_t>(u'A' + i));
        EXPECT_EQ(messageOf([&] { rsa.FromOpenSSLEncPrivateKey(path("pp.pem"), wrong); }), keyenc::WrongPassphrase);
    }
    EXPECT_EQ(messageOf([&] { rsa.FromOpenSSLPrivateKey(path("pp.pem")); }), rsa::message::PassphraseNeeded);
    EXPECT_EQ(rsa.modulus(), modulus);
    EXPECT_EQ(rsa.PrivateExponent(), d);

    // Our own encryption: right and wrong passphrase.
    const ByteBuffer ours = rsa.ExportPrivateKey(TKeyFileEncoding::der, u"secret");
    TRSAEncSign back;
    EXPECT_EQ(messageOf([&] { back.ImportKey(ours.bytes(), std::u16string_view(u"Secret")); }),
              keyenc::WrongPassphrase);
    EXPECT_TRUE(back.PrivateExponent().empty());
    back.ImportKey(ours.bytes(), std::u16string_view(u"secret"));
    EXPECT_EQ(back.PrivateExponent(), d);
}

// The encryption we write: PBES2 with PBKDF2-HMAC-SHA-256 of 600 000
// iterations, AES-256-CBC, a fresh salt and IV every time.
TEST_F(RsaKeyFiles, ExportedEncryptionParameters)
{
    TRSAEncSign rsa;
    rsa.FromOpenSSLPrivateKey(path(rsaKey(2048)));
    const ByteBuffer first = rsa.ExportPrivateKey(TKeyFileEncoding::pem, u"x");
    const ByteBuffer second = rsa.ExportPrivateKey(TKeyFileEncoding::pem, u"x");
    EXPECT_NE(first.toVector(), second.toVector());
    EXPECT_EQ(textOf(first.toVector()).rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----\n", 0), 0u);
    writeBytes(path("params.pem"), first.bytes());
    std::string dump;
    ASSERT_TRUE(openssl("asn1parse -in " + q("params.pem"), &dump));
    EXPECT_NE(dump.find(":PBES2"), std::string::npos) << dump;
    EXPECT_NE(dump.find(":PBKDF2"), std::string::npos) << dump;
    EXPECT_NE(dump.find(":hmacWithSHA256"), std::string::npos) << dump;
    EXPECT_NE(dump.find(":aes-256-cbc"), std::string::npos) << dump;
    EXPECT_NE(dump.find("INTEGER           :0927C0"), std::string::npos) << dump; // 600 000
    EXPECT_GE(keyenc::DefaultIterations, 600000u);
}

// Keys of other algorithms, in every place a key or certificate can be,
// give the messages that name the side that was asked for.
TEST_F(RsaKeyFiles, NonRsaKeysRefusedWithTheMessage)
{
    ASSERT_TRUE(openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + q("ec.pem")));
    ASSERT_TRUE(openssl("genpkey -algorithm ED25519 -out " + q("ed.pem")));
    struct Case {
        std::string file, command, message;
    };
    const std::string pub = rsa::message::NotRsaPublicKey;
    const std::string priv = rsa::message::NotRsaPrivateKey;
    const std::vector<Case> cases = {
        {"ec-priv.pem", "pkey -in " + q("ec.pem"), priv},
        {"ec-priv.der", "pkey -outform DER -in " + q("ec.pem"), priv},
        {"ec-trad.pem", "ec -in " + q("ec.pem"), priv},
        {"ec-param.pem", "ecparam -name prime256v1 -genkey", priv}, // "EC PARAMETERS", then the key
        {"ec-pub.pem", "pkey -pubout -in " + q("ec.pem"), pub},
        {"ec-pub.der", "pkey -pubout -outform DER -in " + q("ec.pem"), pub},
        {"ec-cert.pem", "req -x509 -new -subj /CN=ec -days 2 -key " + q("ec.pem"), pub},
        {"ec-enc.pem", "pkcs8 -topk8 -v2 aes-256-cbc -passout pass:pw -in " + q("ec.pem"), priv},
        {"ed-priv.pem", "pkey -in " + q("ed.pem"), priv},
        {"ed-pub.pem", "pkey -pubout -in " + q("ed.pem"), pub},
        {"ed-pub.der", "pkey -pubout -outform DER -in " + q("ed.pem"), pub},
        {"ed-cert.der", "req -x509 -new -subj /CN=ed -days 2 -outform DER -key " + q("ed.pem"), pub},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(openssl(c.command + " -out " + q(c.file)));
        TRSAEncSign rsa;
        EXPECT_EQ(messageOf([&] { rsa.ImportKey(readBytes(path(c.file)), std::u16string_view(u"pw")); }), c.message);
        EXPECT_TRUE(rsa.modulus().empty());
    }
    // The named methods give the same messages.
    TRSAEncSign rsa;
    EXPECT_EQ(messageOf([&] { rsa.FromOpenSSLPublicKey(path("ec-pub.pem")); }), pub);
    EXPECT_EQ(messageOf([&] { rsa.FromOpenSSLCert(path("ec-cert.pem")); }), pub);
    EXPECT_EQ(messageOf([&] { rsa.FromOpenSSLPrivateKey(path("ed-priv.pem")); }), priv);
}

// Only 2048, 3072 and 4096-bit moduli are taken, as the engine knows no other.
TEST_F(RsaKeyFiles, UnsupportedSizesRefused)
{
    for (const int bits : {1024, 2056, 3000}) {
        SCOPED_TRACE(bits);
        const std::string file = "small" + std::to_string(bits) + ".pem";
        ASSERT_TRUE(
            openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(bits) + " -out " + q(file)));
        ASSERT_TRUE(openssl("pkey -pubout -in " + q(file) + " -out " + q(file + ".pub")));
        TRSAEncSign rsa;
        EXPECT_EQ(messageOf([&] { rsa.FromOpenSSLPrivateKey(path(file)); }), rsa::message::UnsupportedLength);
        EXPECT_EQ(messageOf([&] { rsa.FromOpenSSLPublicKey(path(file + ".pub")); }), rsa::message::UnsupportedLength);
    }
}

// A file of the wrong kind for the method is refused with what it holds.
TEST_F(RsaKeyFiles, WrongKindForTheMethod)
{
    const std::string key = rsaKey(2048);
    ASSERT_TRUE(openssl("pkey -pubout -in " + q(key) + " -out " + q("kind-pub.pem")));
    TRSAEncSign rsa;
    EXPECT_EQ(messageOf([&] { rsa.FromOpenSSLPublicKey(path(key)); }), "This is a private key, not a public key");
    EXPECT_EQ(messageOf([&] { rsa.FromOpenSSLCert(path("kind-pub.pem")); }), "This is a public key, not a certificate");
    EXPECT_EQ(messageOf([&] { rsa.FromOpenSSLPrivateKey(path("kind-pub.pem")); }),
              "This is a public key, not a private key");
    EXPECT_THROW(rsa.FromOpenSSLPublicKey(path("no-such-file.pem")), EFileError);
}

// The text forms: base64 of DER for FromPublicKey, FromPrivateKey and
// FromCertificate (wrapped lines allowed), PEM text among other text for the
// ...String methods, CR LF line ends included.
TEST_F(RsaKeyFiles, TextForms)
{
    const std::string key = rsaKey(2048);
    ASSERT_TRUE(openssl("pkey -pubout -outform DER -in " + q(key) + " -out " + q("text-pub.der")));
    ASSERT_TRUE(openssl("req -x509 -new -subj /CN=text -days 2 -key " + q(key) + " -out " + q("text-cert.pem")));
    std::string certText;
    ASSERT_TRUE(openssl("x509 -text -in " + q("text-cert.pem"), &certText)); // text, then the PEM block
    TRSAEncSign reference;
    reference.FromOpenSSLPrivateKey(path(key));

    std::string b64;
    ASSERT_TRUE(openssl("base64 -in " + q("text-pub.der"), &b64)); // 64-character lines
    const auto u16 = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
    TRSAEncSign rsa;
    rsa.FromPublicKey(u16(b64));
    EXPECT_EQ(rsa.modulus(), reference.modulus());

    std::string crlf;
    for (char c : certText) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    TRSAEncSign fromCert;
    fromCert.FromOpenSSLCertString(u16(crlf));
    EXPECT_EQ(fromCert.modulus(), reference.modulus());
    EXPECT_TRUE(fromCert.PrivateExponent().empty());

    std::string certDer64;
    ASSERT_TRUE(openssl("x509 -outform DER -in " + q("text-cert.pem") + " -out " + q("text-cert.der")));
    ASSERT_TRUE(openssl("base64 -A -in " + q("text-cert.der"), &certDer64)); // one line
    TRSAEncSign fromCert64;
    fromCert64.FromCertificate(u16(certDer64));
    EXPECT_EQ(fromCert64.modulus(), reference.modulus());

    TRSAEncSign fromPem;
    fromPem.FromOpenSSLPrivateKeyString(u16(textOf(readBytes(path(key)))));
    EXPECT_EQ(fromPem.PrivateExponent(), reference.PrivateExponent());
}

// Every truncation of each DER form is refused with a message; a single-bit
// change ends in an ECryptoPack, in a public key that differs (nothing can
// tell), or for a private key in the right key (a change in a part passed
// over): never a crash or another exception. The sanitized build runs this
// too.
TEST_F(RsaKeyFiles, TruncatedAndDamagedDerRefused)
{
    const std::string key = rsaKey(2048);
    const std::vector<std::pair<std::string, std::string>> forms = {
        {"t-pkcs8.der", "pkey -outform DER -in " + q(key)},
        {"t-pkcs1.der", "rsa -traditional -outform DER -in " + q(key)},
        {"t-spki.der", "pkey -pubout -outform DER -in " + q(key)},
        {"t-pkcs1pub.der", "rsa -RSAPublicKey_out -outform DER -in " + q(key)},
        {"t-enc.der", "pkcs8 -topk8 -v2 aes-128-cbc -iter 1 -passout pass:pw -outform DER -in " + q(key)},
        {"t-cert.der", "req -x509 -new -subj /CN=t -days 2 -outform DER -key " + q(key)},
    };
    TRSAEncSign reference;
    reference.FromOpenSSLPrivateKey(path(key));
    std::mt19937 rng(5);
    for (const auto& [file, command] : forms) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(openssl(command + " -out " + q(file)));
        const Bytes whole = readBytes(path(file));
        const bool isPrivate = file == "t-pkcs8.der" || file == "t-pkcs1.der" || file == "t-enc.der";
        ASSERT_GT(whole.size(), 200u);
        for (std::size_t length = 0; length < whole.size(); ++length) {
            TRSAEncSign rsa;
            const std::string message =
                messageOf([&] { rsa.ImportKey(std::span(whole).first(length), std::u16string_view(u"pw")); });
            EXPECT_FALSE(message.empty()) << "a truncation to " << length << " bytes was taken";
            EXPECT_TRUE(rsa.modulus().empty());
        }
        for (std::size_t i = 0; i < whole.size(); ++i) {
            Bytes damaged = whole;
            damaged[i] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            TRSAEncSign rsa;
            const std::string message = messageOf([&] { rsa.ImportKey(damaged, std::u16string_view(u"pw")); });
            // A changed private key is caught by its consistency checks; a
            // public key has none, so there only the absence of a crash counts.
            if (message.empty() && isPrivate) {
                EXPECT_EQ(rsa.modulus(), reference.modulus()) << "byte " << i;
                EXPECT_EQ(rsa.PrivateExponent(), reference.PrivateExponent()) << "byte " << i;
            }
        }
    }
}

// Hostile and malformed inputs, each refused with a message.
TEST_F(RsaKeyFiles, GarbageRefused)
{
    const std::string key = rsaKey(2048);
    ASSERT_TRUE(openssl("rsa -traditional -aes256 -passout pass:pw -in " + q(key) + " -out " + q("legacy.pem")));
    const auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    std::mt19937 rng(3);
    Bytes noise(3000);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(rng());
    noise[0] = 0x30;
    Bytes deep;
    for (int i = 0; i < 5000; ++i)
        deep.insert(deep.end(), {0x30, 0x80});
    Bytes nested; // definite lengths, 200 levels deep, inside out
    nested = {0x02, 0x01, 0x01};
    for (int i = 0; i < 200; ++i) {
        Bytes outer = {0x30, 0x82, static_cast<std::uint8_t>(nested.size() >> 8),
                       static_cast<std::uint8_t>(nested.size())};
        outer.insert(outer.end(), nested.begin(), nested.end());
        nested = outer;
    }
    const Bytes pkcs8 = bytes(textOf(readBytes(path(key))));
    std::string badBase64 = textOf(pkcs8);
    badBase64[40] = '*';
    std::string noEnd = textOf(pkcs8);
    noEnd.resize(noEnd.find("-----END"));

    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"text", bytes("hello, this is not a key")},
        {"noise", noise},
        {"indefinite lengths", deep},
        {"deep nesting", nested},
        {"huge length", {0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x01, 0x01}},
        {"five length bytes", {0x30, 0x85, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {"long form for a short length", {0x30, 0x81, 0x03, 0x02, 0x01, 0x01}},
        {"multi-byte tag", {0x3F, 0x81, 0x01, 0x00}},
        {"negative modulus", {0x30, 0x06, 0x02, 0x01, 0x80, 0x02, 0x01, 0x03}},
        {"zero-length integer", {0x30, 0x04, 0x02, 0x00, 0x02, 0x00}},
        {"bad base64 in PEM", bytes(badBase64)},
        {"PEM without END", bytes(noEnd)},
        {"PEM of nothing", bytes("-----BEGIN PUBLIC KEY-----\n-----END PUBLIC KEY-----\n")},
        {"unknown PEM label", bytes("-----BEGIN SOMETHING-----\nAAAA\n-----END SOMETHING-----\n")},
        {"old-style encrypted PEM", readBytes(path("legacy.pem"))},
        {"base64 of noise", bytes("QUJDREVGR0g=")},
    };
    for (const auto& garbage : cases) {
        // Named copies, not structured bindings: clang 14 cannot capture those.
        const auto& name = garbage.first;
        const auto& input = garbage.second;
        SCOPED_TRACE(name);
        TRSAEncSign rsa;
        EXPECT_NE(messageOf([&] { rsa.ImportKey(input, std::u16string_view(u"pw")); }), "");
        // Through a file as the command line reads it: its type (from a
        // first look only), then the import method of that type.
        const std::string file = path("type-" + name);
        writeBytes(file, input);
        std::optional<TOpenSSLFileType> type;
        const std::string typeMessage = messageOf([&] { type = rsa.OpenSSLTypeFile(file); });
        EXPECT_EQ(typeMessage.empty(), type.has_value());
        if (type) {
            EXPECT_NE(messageOf([&] {
                          switch (*type) {
                          case TOpenSSLFileType::opensslpub: rsa.FromOpenSSLPublicKey(file); break;
                          case TOpenSSLFileType::opensslpriv: rsa.FromOpenSSLPrivateKey(file); break;
                          case TOpenSSLFileType::opensslencpriv: rsa.FromOpenSSLEncPrivateKey(file, u"pw"); break;
                          case TOpenSSLFileType::opensslcert: rsa.FromOpenSSLCert(file); break;
                          }
                      }),
                      "");
        }
    }
    TRSAEncSign rsa;
    EXPECT_NE(messageOf([&] {
                  rsa.ImportKey(readBytes(path("legacy.pem")), std::u16string_view(u"pw"));
              }).find("old OpenSSL way"),
              std::string::npos);
}

// An encrypted key asking for an absurd iteration count is refused at once
// rather than keeping the caller busy for hours. (The tool itself would take
// that long to write one, so the structure is put together here; only the
// count matters, as it is refused before anything is decrypted.)
TEST_F(RsaKeyFiles, HugeIterationCountRefused)
{
    const std::uint8_t pbes2[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x05, 0x0D};
    const std::uint8_t pbkdf2[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x05, 0x0C};
    const std::uint8_t aes256[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x2A};
    const Bytes salt(16, 1), iv(16, 2), data(32, 3);
    der::Writer kdfParams;
    kdfParams.octetString(salt);
    kdfParams.smallInteger(2000000000);
    der::Writer kdf;
    kdf.oid(pbkdf2);
    kdf.constructed(der::Tag::Sequence, kdfParams);
    der::Writer scheme;
    scheme.oid(aes256);
    scheme.octetString(iv);
    der::Writer params;
    params.constructed(der::Tag::Sequence, kdf);
    params.constructed(der::Tag::Sequence, scheme);
    der::Writer algorithm;
    algorithm.oid(pbes2);
    algorithm.constructed(der::Tag::Sequence, params);
    der::Writer info;
    info.constructed(der::Tag::Sequence, algorithm);
    info.octetString(data);
    const der::Bytes file = der::sequence(info);

    EXPECT_EQ(rsa::keyFileKind(file), rsa::KeyFileKind::EncryptedPrivateKey);
    TRSAEncSign rsa;
    EXPECT_NE(messageOf([&] { rsa.ImportKey(file, std::u16string_view(u"pw")); }).find("iterations"),
              std::string::npos);
}

// Export needs a key that fits together: a private exponent of another key
// is refused, not written as a broken file.
TEST_F(RsaKeyFiles, ExportRefusesMismatchedKeys)
{
    TRSAEncSign a;
    a.FromOpenSSLPrivateKey(path(rsaKey(2048)));
    TRSAEncSign b;
    b.GenerateKeys();
    b.setPrivateExponent(a.PrivateExponent());
    EXPECT_EQ(messageOf([&] { b.ExportPrivateKey(TKeyFileEncoding::pem); }), rsa::message::InconsistentKey);
    TRSAEncSign empty;
    EXPECT_NE(messageOf([&] { empty.ExportPublicKey(TKeyFileEncoding::pem); }), "");
    EXPECT_NE(messageOf([&] { a.ExportPrivateKey(TKeyFileEncoding::pem, u""); }), "");
    // Public export works from n and e alone.
    TRSAEncSign pub;
    pub.setModulus(a.modulus());
    pub.setPublicExponent(a.PublicExponent());
    EXPECT_EQ(pub.ExportPublicKey(TKeyFileEncoding::der).toVector(),
              a.ExportPublicKey(TKeyFileEncoding::der).toVector());
}

} // namespace
