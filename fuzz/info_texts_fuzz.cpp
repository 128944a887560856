// Encryption information texts as a peer or a package hands them over: the
// stored form's decoding, the six readers and the file fields. What a reader
// accepts, its writer writes back and the reader reads again gives the same
// panel, through the stored form too; every file field a reader derives stays
// inside the folder it was given. The first byte picks the reader and the
// folder, the rest is the text in its stored form.
#include "FuzzSupport.h"

#include "zip/InfoTextForm.h"
#include "exchange/InfoTexts.h"
#include "workbench/Algorithm.h"
#include "workbench/SelectorEntries.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace {

// Folders as the receiving side forms them; dots and a drive in them, so a
// field cut at the wrong place shows.
const std::array<QString, 3> Folders{
    QStringLiteral("D:\\Cv.1\\RecvFiles\\"),
    QStringLiteral("/home/ann.b/Cryvault/RecvFiles/"),
    QStringLiteral("/srv/x/"),
};

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/' || c == u':';
}

// A file field: folder, then one plain name (no separator, not "." or "..",
// no blank or control character at either end), or folder alone.
void checkFileField(const QString& field, const QString& folder)
{
    FUZZ_CHECK(field.startsWith(folder));
    const QString name = field.mid(folder.size());
    for (QChar c : name)
        FUZZ_CHECK(!isSeparator(c));
    FUZZ_CHECK(name != QLatin1String(".") && name != QLatin1String(".."));
    if (!name.isEmpty()) {
        FUZZ_CHECK(name.front().unicode() > 0x20 && name.back().unicode() > 0x20);
        FUZZ_CHECK(QDir::cleanPath(field).startsWith(QDir::cleanPath(folder)));
    }
}

// The plain-file field stays in the folder (no "." or ".." either) and names
// a prefix of the encrypted file's name.
void checkPlainField(const QString& plain, const QString& encrypted, const QString& folder)
{
    FUZZ_CHECK(plain.startsWith(folder));
    const QString name = plain.mid(folder.size());
    for (QChar c : name)
        FUZZ_CHECK(!isSeparator(c));
    FUZZ_CHECK(name != QLatin1String(".") && name != QLatin1String(".."));
    FUZZ_CHECK(encrypted.startsWith(folder) && encrypted.mid(folder.size()).startsWith(name));
}

QString selected(const QStringList& entries, int position)
{
    return entries.value(position);
}

// The text as it is stored or sent, read back.
QStringList throughStoredForm(const QStringList& lines)
{
    return InfoTextForm::decode(InfoTextForm::encode(lines));
}

using SymmetricReader = QString (*)(const QStringList&, const QString&, SymmetricInfo&);
using SymmetricWriter = void (*)(const SymmetricInfo&, QStringList&);

bool sameSymmetric(Algorithm algorithm, const SymmetricInfo& a, const SymmetricInfo& b, bool gcm)
{
    return selected(SelectorEntries::modes(algorithm), a.mode) == selected(SelectorEntries::modes(algorithm), b.mode)
        && selected(SelectorEntries::formats(algorithm), a.format)
        == selected(SelectorEntries::formats(algorithm), b.format)
        && selected(SelectorEntries::keyLengths(algorithm), a.keyLength)
        == selected(SelectorEntries::keyLengths(algorithm), b.keyLength)
        && a.key == b.key && a.encryptedText == b.encryptedText && a.encryptedFile == b.encryptedFile
        && a.plainFile == b.plainFile && (!gcm || (a.tagText == b.tagText && a.tagFile == b.tagFile));
}

void symmetric(Algorithm algorithm, SymmetricReader read, SymmetricWriter write, const QStringList& text,
               const QString& folder)
{
    const bool gcm = algorithm == Algorithm::AESGCM;
    SymmetricInfo first;
    if (!read(text, folder, first).isEmpty())
        return;
    checkFileField(first.encryptedFile, folder);
    checkPlainField(first.plainFile, first.encryptedFile, folder);
    if (gcm)
        checkFileField(first.tagFile, folder);

    QStringList written{algorithmName(algorithm)};
    write(first, written);
    for (const QStringList& again : {written, throughStoredForm(written)}) {
        SymmetricInfo second;
        FUZZ_CHECK(read(again, folder, second).isEmpty());
        FUZZ_CHECK(sameSymmetric(algorithm, first, second, gcm));
    }
}

void rsa(const QStringList& text, const QString& folder)
{
    RsaInfo first;
    if (!ReadRSAInfo(text, folder, first).isEmpty())
        return;
    checkFileField(first.keyFile, folder);
    QStringList written{algorithmName(Algorithm::RSA)};
    WriteRSAInfo(first, written);
    for (const QStringList& again : {written, throughStoredForm(written)}) {
        RsaInfo second;
        FUZZ_CHECK(ReadRSAInfo(again, folder, second).isEmpty());
        const auto entry = [](QStringList (*list)(Algorithm), int position) {
            return selected(list(Algorithm::RSA), position);
        };
        FUZZ_CHECK(entry(SelectorEntries::keyLengths, first.keyLength)
                   == entry(SelectorEntries::keyLengths, second.keyLength));
        FUZZ_CHECK(entry(SelectorEntries::formats, first.format) == entry(SelectorEntries::formats, second.format));
        FUZZ_CHECK(entry(SelectorEntries::modes, first.type) == entry(SelectorEntries::modes, second.type));
        FUZZ_CHECK(first.modulus == second.modulus && first.privateKey == second.privateKey
                   && first.publicExponent == second.publicExponent);
        FUZZ_CHECK(first.encryptedText == second.encryptedText && first.textToSign == second.textToSign
                   && first.signature == second.signature && first.keyFile == second.keyFile);
    }
}

void sha3(const QStringList& text, const QString& folder)
{
    Sha3Info first;
    if (!ReadSHA3Info(text, folder, first).isEmpty())
        return;
    checkFileField(first.file, folder);
    FUZZ_CHECK(first.size >= 0 && first.size < SelectorEntries::shakeSizes().size());
    QStringList written{algorithmName(Algorithm::SHA3)};
    WriteSHA3Info(first, written);
    const bool extended = selected(SelectorEntries::modes(Algorithm::SHA3), first.type) == u"Extended";
    for (const QStringList& again : {written, throughStoredForm(written)}) {
        Sha3Info second;
        FUZZ_CHECK(ReadSHA3Info(again, folder, second).isEmpty());
        const auto entry = [](QStringList (*list)(Algorithm), int position) {
            return selected(list(Algorithm::SHA3), position);
        };
        FUZZ_CHECK(entry(SelectorEntries::modes, first.type) == entry(SelectorEntries::modes, second.type));
        FUZZ_CHECK(entry(SelectorEntries::formats, first.format) == entry(SelectorEntries::formats, second.format));
        FUZZ_CHECK(entry(SelectorEntries::keyLengths, first.length)
                   == entry(SelectorEntries::keyLengths, second.length));
        // The output length and SHAKE size travel only with Extended.
        if (extended)
            FUZZ_CHECK(first.size == second.size && first.outputBytes == second.outputBytes);
        FUZZ_CHECK(first.text == second.text && first.textHash == second.textHash && first.fileHash == second.fileHash
                   && first.file == second.file);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString& folder = Folders[(data[0] >> 4) % Folders.size()];
    const QByteArray stored(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QStringList text = InfoTextForm::decode(stored);
    // The stored form carries every line it decodes to unchanged.
    FUZZ_CHECK(throughStoredForm(text) == text);
    switch (data[0] % 8) {
    case 0: symmetric(Algorithm::AES, ReadAESInfo, WriteAESInfo, text, folder); break;
    case 1: symmetric(Algorithm::AESGCM, ReadAESGCMInfo, WriteAESGCMInfo, text, folder); break;
    case 2: symmetric(Algorithm::SPECK, ReadSPECKInfo, WriteSPECKInfo, text, folder); break;
    case 3: symmetric(Algorithm::Salsa, ReadSalsaInfo, WriteSalsaInfo, text, folder); break;
    case 4: rsa(text, folder); break;
    case 5: sha3(text, folder); break;
    case 6:
        // One received file line, whatever it holds.
        for (const QString& line : text) {
            const QString field = InfoTexts::fileField(line, folder);
            checkFileField(field, folder);
            checkPlainField(InfoTexts::plainFileField(field), field, folder);
        }
        break;
    default:
        for (const QString& line : InfoTextForm::memoLines(QString::fromUtf8(stored)))
            FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
        break;
    }
    return 0;
}
