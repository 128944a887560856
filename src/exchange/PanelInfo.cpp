/*
 * Moves a panel's state between its controls and the plain info structs, finding every control by
 * object name and throwing std::logic_error when a name is missing or an algorithm has no
 * symmetric panel. The four symmetric panels share one reader and one filler driven by a
 * per-algorithm table of control names, while RSA and SHA3 have their own fixed names. readInfo
 * reads a panel into its struct, runs the matching text reader over it, then writes the struct
 * back into the same controls.
 */
#include "PanelInfo.h"

#include "workbench/PanelControls.h"
#include "zip/InfoTextForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <stdexcept>

namespace PanelInfo {
namespace {

// Object names of one symmetric panel's controls; tagMemo and tagFile are null for panels without
// a tag, and the reader and filler skip the tag when tagMemo is null.
struct SymmetricNames {
    const char* mode;
    const char* format;
    const char* keyLength;
    const char* key;
    const char* plainMemo;
    const char* encryptedMemo;
    const char* plainFile;
    const char* encryptedFile;
    const char* tagMemo;
    const char* tagFile;
};

// Only the four symmetric algorithms have a name table; RSA, SHA3 or any other value throws, so
// symmetricOf and fillSymmetric must not be called for them.
SymmetricNames namesOf(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::AES:
        return {"AECMBMode", "AECMBFormt", "AECMBKeyLen", "AEEdtKey", "AEMemo1",
                "AEMemo2",   "AEEdit1",    "AEEdit2",     nullptr,    nullptr};
    case Algorithm::AESGCM:
        return {"AEGCMBMode", "AEGCMBFormt", "AEGCMBKeyLen", "AEGEditKey",  "AEGMemo1",
                "AEGMemo2",   "AEGEdit1",    "AEGEdit2",     "AEGTagMemo1", "AEGTagEdit2"};
    case Algorithm::SPECK:
        return {"SPKCMBMode", "SPKCMBFormt", "SPKCMBKeyLen", "SPKEditKey", "SPKMemo1",
                "SPKMemo2",   "SPKEdit1",    "SPKEdit2",     nullptr,      nullptr};
    case Algorithm::Salsa:
        return {"SALCMBMode", "SALCMBFormt", "SALCMBKeyLen", "SALEditKey", "SALMemo1",
                "SALMemo2",   "SALEdit1",    "SALEdit2",     nullptr,      nullptr};
    default: throw std::logic_error("not a symmetric panel");
    }
}

// findChild searches all descendants for a control of this type with this name; when none matches,
// it throws instead of returning null, so a renamed or retyped control fails on first use.
template<typename Control>
Control* control(const QWidget* panel, const char* name)
{
    auto* found = panel->findChild<Control*>(QLatin1String(name));
    if (!found)
        throw std::logic_error(std::string("the panel has no control named ") + name);
    return found;
}

// Returns currentIndex, which is -1 when the box has nothing selected; select writes such indexes
// back.
int selection(const QWidget* panel, const char* name)
{
    return control<QComboBox>(panel, name)->currentIndex();
}

void select(QWidget* panel, const char* name, int position)
{
    auto* box = control<QComboBox>(panel, name);
    // An index past the end clears the selection instead of keeping the old item, e.g. position 5
    // in a three-item box gives -1.
    box->setCurrentIndex(position < box->count() ? position : -1);
}

QString text(const QWidget* panel, const char* name)
{
    return control<QLineEdit>(panel, name)->text();
}

void setText(QWidget* panel, const char* name, const QString& value)
{
    control<QLineEdit>(panel, name)->setText(value);
}

// A file name from an information text is the sender's, not one the user
// gave: a decryption into it asks before replacing a file.
void setFileText(QWidget* panel, const char* name, const QString& value)
{
    PanelControls::setRecalledFileText(control<QLineEdit>(panel, name), value);
}

QStringList lines(const QWidget* panel, const char* name)
{
    // The memo's whole text is split into lines by InfoTextForm::memoLines; setLines joins them
    // back with single line feeds.
    return InfoTextForm::memoLines(control<QPlainTextEdit>(panel, name)->toPlainText());
}

void setLines(QWidget* panel, const char* name, const QStringList& value)
{
    control<QPlainTextEdit>(panel, name)->setPlainText(value.join(u'\n'));
}

} // namespace

SymmetricInfo symmetricOf(const QWidget* panel, Algorithm algorithm)
{
    const SymmetricNames n = namesOf(algorithm);
    SymmetricInfo info;
    info.mode = selection(panel, n.mode);
    info.format = selection(panel, n.format);
    info.keyLength = selection(panel, n.keyLength);
    info.key = text(panel, n.key);
    info.plainText = lines(panel, n.plainMemo);
    info.encryptedText = lines(panel, n.encryptedMemo);
    info.plainFile = text(panel, n.plainFile);
    info.encryptedFile = text(panel, n.encryptedFile);
    // Only AES GCM has a tag memo and tag file; for the other panels tagText and tagFile keep the
    // struct's defaults.
    if (n.tagMemo) {
        info.tagText = lines(panel, n.tagMemo);
        info.tagFile = text(panel, n.tagFile);
    }
    return info;
}

void fillSymmetric(QWidget* panel, Algorithm algorithm, const SymmetricInfo& info)
{
    const SymmetricNames n = namesOf(algorithm);
    select(panel, n.mode, info.mode);
    select(panel, n.format, info.format);
    select(panel, n.keyLength, info.keyLength);
    setText(panel, n.key, info.key);
    setLines(panel, n.plainMemo, info.plainText);
    setLines(panel, n.encryptedMemo, info.encryptedText);
    setFileText(panel, n.plainFile, info.plainFile);
    setFileText(panel, n.encryptedFile, info.encryptedFile);
    if (n.tagMemo) {
        setLines(panel, n.tagMemo, info.tagText);
        setFileText(panel, n.tagFile, info.tagFile);
    }
}

// RSA's control names are fixed; keyFile reads the same field that resultFiles returns for RSA.
RsaInfo rsaOf(const QWidget* panel)
{
    RsaInfo info;
    info.keyLength = selection(panel, "RSACMBKEYLEN");
    info.format = selection(panel, "RSACMBFormt");
    info.type = selection(panel, "RSACMBType");
    info.modulus = text(panel, "RSAEditKey1");
    info.privateKey = text(panel, "RSAEditKey2");
    info.publicExponent = text(panel, "RSAEditKey3");
    info.plainText = lines(panel, "RSAMemo1");
    info.encryptedText = lines(panel, "RSAMemo2");
    info.textToSign = lines(panel, "RSAMemo3");
    info.signature = lines(panel, "RSAMemo4");
    info.keyFile = text(panel, "RSAEdit4");
    return info;
}

void fillRsa(QWidget* panel, const RsaInfo& info)
{
    select(panel, "RSACMBKEYLEN", info.keyLength);
    select(panel, "RSACMBFormt", info.format);
    select(panel, "RSACMBType", info.type);
    setText(panel, "RSAEditKey1", info.modulus);
    setText(panel, "RSAEditKey2", info.privateKey);
    setText(panel, "RSAEditKey3", info.publicExponent);
    setLines(panel, "RSAMemo1", info.plainText);
    setLines(panel, "RSAMemo2", info.encryptedText);
    setLines(panel, "RSAMemo3", info.textToSign);
    setLines(panel, "RSAMemo4", info.signature);
    // The key file is set with plain setText, unlike the symmetric file fields, so it is not
    // marked as a recalled file name.
    setText(panel, "RSAEdit4", info.keyFile);
}

Sha3Info sha3Of(const QWidget* panel)
{
    Sha3Info info;
    info.type = selection(panel, "SHACMBTYPE");
    info.format = selection(panel, "SHACMBFRMT");
    info.length = selection(panel, "SHACMBLEN");
    info.size = selection(panel, "SHACMBSIZE");
    info.outputBytes = text(panel, "SHAEdit2");
    info.text = lines(panel, "SHAMemo1");
    info.textHash = lines(panel, "SHAMemo2");
    info.fileHash = lines(panel, "SHAMemo3");
    info.file = text(panel, "SHAEdit1");
    return info;
}

void fillSha3(QWidget* panel, const Sha3Info& info)
{
    select(panel, "SHACMBTYPE", info.type);
    select(panel, "SHACMBFRMT", info.format);
    select(panel, "SHACMBLEN", info.length);
    select(panel, "SHACMBSIZE", info.size);
    setText(panel, "SHAEdit2", info.outputBytes);
    setLines(panel, "SHAMemo1", info.text);
    setLines(panel, "SHAMemo2", info.textHash);
    setLines(panel, "SHAMemo3", info.fileHash);
    // The hashed file name is likewise set with plain setText rather than setFileText.
    setText(panel, "SHAEdit1", info.file);
}

// Line one is algorithmName, then the matching writer appends the panel's fields; with no default
// case, a value outside the six gives only the name line.
QStringList infoText(const QWidget* panel, Algorithm algorithm)
{
    QStringList memo4{algorithmName(algorithm)};
    switch (algorithm) {
    case Algorithm::AES: WriteAESInfo(symmetricOf(panel, algorithm), memo4); break;
    case Algorithm::AESGCM: WriteAESGCMInfo(symmetricOf(panel, algorithm), memo4); break;
    case Algorithm::SPECK: WriteSPECKInfo(symmetricOf(panel, algorithm), memo4); break;
    case Algorithm::Salsa: WriteSalsaInfo(symmetricOf(panel, algorithm), memo4); break;
    case Algorithm::RSA: WriteRSAInfo(rsaOf(panel), memo4); break;
    case Algorithm::SHA3: WriteSHA3Info(sha3Of(panel), memo4); break;
    }
    return memo4;
}

QString readInfo(QWidget* panel, Algorithm algorithm, const QStringList& text, const QString& folder)
{
    QString message;
    switch (algorithm) {
    case Algorithm::AES:
    case Algorithm::AESGCM:
    case Algorithm::SPECK:
    case Algorithm::Salsa: {
        // The struct starts from the panel's current values, so any field the reader leaves
        // untouched is written back unchanged.
        SymmetricInfo info = symmetricOf(panel, algorithm);
        if (algorithm == Algorithm::AES)
            message = ReadAESInfo(text, folder, info);
        else if (algorithm == Algorithm::AESGCM)
            message = ReadAESGCMInfo(text, folder, info);
        else if (algorithm == Algorithm::SPECK)
            message = ReadSPECKInfo(text, folder, info);
        else
            message = ReadSalsaInfo(text, folder, info);
        // Filling happens whatever message the reader returned; the message is only handed back to
        // the caller.
        fillSymmetric(panel, algorithm, info);
        break;
    }
    case Algorithm::RSA: {
        RsaInfo info = rsaOf(panel);
        message = ReadRSAInfo(text, folder, info);
        fillRsa(panel, info);
        break;
    }
    case Algorithm::SHA3: {
        Sha3Info info = sha3Of(panel);
        message = ReadSHA3Info(text, folder, info);
        fillSha3(panel, info);
        break;
    }
    }
    return message;
}

// Reads the file fields straight by name, in the order the package uses; an empty field is still
// returned as an empty string, and AES GCM gives two entries.
QStringList resultFiles(const QWidget* panel, Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::AES: return {text(panel, "AEEdit2")};
    case Algorithm::AESGCM: return {text(panel, "AEGEdit2"), text(panel, "AEGTagEdit2")};
    case Algorithm::SPECK: return {text(panel, "SPKEdit2")};
    case Algorithm::Salsa: return {text(panel, "SALEdit2")};
    case Algorithm::RSA: return {text(panel, "RSAEdit4")};
    case Algorithm::SHA3: return {text(panel, "SHAEdit1")};
    }
    // Reached only for an Algorithm value outside the six cases above.
    return {};
}

} // namespace PanelInfo
