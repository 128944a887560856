/*
 * Encrypts and decrypts local files with AES-GCM for copies kept in a cloud account, and builds
 * the references that name where such a copy lives. Each operation makes its own engine from a
 * text key through engineFor, using a 256-bit key and a 128-bit tag that is written to a separate
 * tag file. The key's UTF-16 copy is wiped whether setKey succeeds or throws. Fresh keys come from
 * random bytes mapped onto 64 characters. decryptedTarget picks a local output name that does not
 * clash with an existing file.
 */
#include "cloud/EncryptedCopy.h"

#include "cloud/CloudNames.h"
#include "crypto/CryptoError.h"
#include "crypto/RandomSource.h"
#include "crypto/SecureWipe.h"
#include "crypto/aes/AesGcm.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <filesystem>

namespace cloud::EncryptedCopy {
namespace {

const QString Scheme = QStringLiteral("cloud://");
const QString EncSuffix = QStringLiteral(".enc");
const QString UserRemotePrefix = QStringLiteral("rclone.");

std::filesystem::path pathOf(const QString& text)
{
    return std::filesystem::path(text.toStdU16String());
}

// The engine for one operation, with the key wiped from the temporary text.
cryvault::TAESGCM engineFor(const QString& key, const std::atomic<bool>* cancel,
                            const std::function<void(int)>& percent)
{
    std::u16string text = key.toStdU16String();
    cryvault::TAESGCM engine;
    engine.setKeyLength(cryvault::TAESKeyLength::kl256);
    engine.setTagSizeBits(128);
    try {
        engine.setKey(text);
    } catch (...) {
        cryvault::secureWipe(text.data(), text.size() * sizeof(char16_t));
        throw;
    }
    cryvault::secureWipe(text.data(), text.size() * sizeof(char16_t));
    engine.setCancelFlag(cancel);
    if (percent)
        engine.OnChange = [percent](cryvault::TCryptEngine& sender) { percent(sender.Progress()); };
    return engine;
}

} // namespace

QString encryptedName(const QString& plainName)
{
    return plainName + EncSuffix;
}

QString tagName(const QString& plainName)
{
    return plainName + QStringLiteral(".tag");
}

QString remoteReference(const QString& location, const QString& path)
{
    return Scheme + location + u'/' + normalisedRemotePath(path);
}

std::optional<RemotePlace> remotePlace(const QString& reference)
{
    if (!reference.startsWith(Scheme))
        return std::nullopt;
    const QString rest = reference.mid(Scheme.size());
    const qsizetype slash = rest.indexOf(u'/');
    if (slash <= 0 || slash == rest.size() - 1)
        return std::nullopt;
    return RemotePlace{rest.left(slash), rest.mid(slash + 1)};
}

QString userRemoteLocation(const QString& remoteName)
{
    return UserRemotePrefix + remoteName;
}

QString freshKey()
{
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    static_assert(sizeof(Alphabet) - 1 == 64);
    std::array<std::uint8_t, KeyCharacters> bytes{};
    // On failure the bytes read so far are wiped and an exception is thrown, so no key is
    // returned.
    if (cryvault::RandomBytes(bytes.data(), bytes.size()) != 0) {
        cryvault::secureWipe(bytes.data(), bytes.size());
        throw cryvault::ECryptoPack(cryvault::ErrorCode::RandomFailed);
    }
    QString key;
    key.reserve(KeyCharacters);
    // 64 divides 256: the low six bits of a uniform byte are uniform.
    for (std::uint8_t byte : bytes)
        key.append(QLatin1Char(Alphabet[byte & 63]));
    cryvault::secureWipe(bytes.data(), bytes.size());
    return key;
}

QString decryptedTarget(const QString& folder, const EncryptedCopyRecord& record, const QString& encryptedName)
{
    QString name = plainFileName(record.localSource);
    // Without a usable source name, the encrypted name is used with its .enc suffix removed,
    // unless the suffix is the whole name.
    if (name.isEmpty()) {
        name = plainFileName(encryptedName);
        if (name.endsWith(EncSuffix) && name.size() > EncSuffix.size())
            name.chop(EncSuffix.size());
    }
    if (name.isEmpty())
        return {};
    const QDir dir(folder);
    const QString first = dir.absoluteFilePath(name);
    // A dangling symbolic link also counts as taken, since exists() follows links.
    const auto taken = [](const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); };
    if (!taken(first))
        return first;
    // The number goes before the last extension; a leading dot starts none.
    const qsizetype dot = name.lastIndexOf(u'.');
    // For example, "report.pdf" tries "report (1).pdf", then "report (2).pdf", while ".profile"
    // has no extension and tries ".profile (1)".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = dir.absoluteFilePath(stem + QStringLiteral(" (%1)").arg(n) + suffix);
        if (!taken(candidate))
            return candidate;
    }
}

void encryptFile(const QString& source, const QString& encrypted, const QString& tag, const QString& key,
                 const std::atomic<bool>* cancel, const std::function<void(int)>& percent)
{
    cryvault::TAESGCM engine = engineFor(key, cancel, percent);
    engine.EncryptAndGenerateFromFile(pathOf(source), pathOf(encrypted), {}, pathOf(tag));
}

bool decryptFile(const QString& encrypted, const QString& tag, const QString& output, const QString& key,
                 const std::atomic<bool>* cancel, const std::function<void(int)>& percent)
{
    cryvault::TAESGCM engine = engineFor(key, cancel, percent);
    // Reports success only when the engine returns 0.
    return engine.DecryptAndVerifyFromFile(pathOf(encrypted), pathOf(output), {}, pathOf(tag)) == 0;
}

} // namespace cloud::EncryptedCopy
