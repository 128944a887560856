#pragma once

#include <QString>
#include <QStringList>

// What one Encrypt-tab panel holds, as the encryption information texts
// carry it: selector positions (-1: nothing selected), field texts, and each
// memo as its lines. Plain data, so the texts are built and read without a
// window; the panels fill and read these (PanelInfo).
struct SymmetricInfo { // AES, AES GCM, SPECK, Salsa
    int mode = -1;
    int format = -1;
    int keyLength = -1;
    QString key;
    QStringList plainText;
    QStringList encryptedText;
    QStringList tagText; // AES GCM only
    QString plainFile;
    QString encryptedFile;
    QString tagFile; // AES GCM only
};

struct RsaInfo {
    int keyLength = -1;
    int format = -1;
    int type = -1;
    QString modulus;
    QString privateKey;
    QString publicExponent;
    QStringList plainText;
    QStringList encryptedText;
    QStringList textToSign;
    QStringList signature;
    QString keyFile;
};

struct Sha3Info {
    int type = -1;
    int format = -1;
    int length = -1;
    int size = -1;
    QString outputBytes;
    QStringList text;
    QStringList textHash;
    QStringList fileHash;
    QString file;
};

// Writers: append lines 2 to N to memo4, which holds line 1 (the
// algorithm's name) already.
void WriteAESInfo(const SymmetricInfo& panel, QStringList& memo4);
void WriteAESGCMInfo(const SymmetricInfo& panel, QStringList& memo4);
void WriteSPECKInfo(const SymmetricInfo& panel, QStringList& memo4);
void WriteSalsaInfo(const SymmetricInfo& panel, QStringList& memo4);
void WriteRSAInfo(const RsaInfo& panel, QStringList& memo4);
void WriteSHA3Info(const Sha3Info& panel, QStringList& memo4);

// Readers: fill panel from memo3 (line 1 identified by the caller), with the
// file fields placed in folder (which ends with a separator). Each runs as
// one guarded step: on a missing line or a count that is no number they stop
// and return their message, and what was filled before stays. Empty on
// success.
QString ReadAESInfo(const QStringList& memo3, const QString& folder, SymmetricInfo& panel);
QString ReadAESGCMInfo(const QStringList& memo3, const QString& folder, SymmetricInfo& panel);
QString ReadSPECKInfo(const QStringList& memo3, const QString& folder, SymmetricInfo& panel);
QString ReadSalsaInfo(const QStringList& memo3, const QString& folder, SymmetricInfo& panel);
QString ReadRSAInfo(const QStringList& memo3, const QString& folder, RsaInfo& panel);
QString ReadSHA3Info(const QStringList& memo3, const QString& folder, Sha3Info& panel);

namespace InfoTexts {
// A file field for a received file line: the line's file-name part (after
// its last "\", "/" or ":"), trimmed, in folder. A name part of "." or ".."
// would leave the folder, so it counts as empty.
QString fileField(const QString& line, const QString& folder);
// The plain-file field that goes with an encrypted-file field: the field
// without the extension of its file name (from the name's last "."), blanks
// before that dot trimmed; unchanged when the name has no dot. It stays in
// the field's folder: a name left as "." or ".." counts as empty.
QString plainFileField(const QString& encryptedFileField);
} // namespace InfoTexts
