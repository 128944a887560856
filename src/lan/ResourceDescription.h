#pragma once

#include <QString>

namespace lan {

// Reading the description a peer sends with a resource: its kind tag, the
// sender and the file name it carries.
class ResourceDescription {
public:
    // What a resource is, by its tag: what the receiver does with it.
    enum class Kind {
        Picture,       // "Picture": shown
        Text,          // "Text": shown
        Information,   // "Encrp": an encryption information text, shown and read into its panel
        Media,         // "Media": saved as a file under its own name
        EncryptedFile, // "FEncr": saved as a file under its own name
        Unknown,       // any other tag
    };

    explicit ResourceDescription(const QString& description);

    // "Picture", "Text", "Media", "Encrp" or "FEncr"; empty for anything else.
    const QString& tag() const { return m_tag; }
    Kind kind() const;
    // A media or encrypted file, which the receiver keeps as a file.
    bool isFile() const { return kind() == Kind::Media || kind() == Kind::EncryptedFile; }
    // The text after the last "|", or after the last "-" when there is none.
    const QString& tail() const { return m_tail; }
    // The sender: the part before the last "|" or, without one, the tail; trimmed.
    const QString& sender() const { return m_sender; }
    // The file name as the sender gave it: the text after the last "\", "/"
    // or ":" of the name part, trimmed.
    const QString& fileName() const { return m_fileName; }

    // A name that stays inside the folder it is saved to: the last part of
    // name after any "\", "/" or ":", trimmed; empty when nothing usable is
    // left ("", ".", "..", control characters).
    static QString plainFileName(const QString& name);

    // The descriptions senders write, one per kind. peerEntry is the
    // receiving profile's text as listed, path the file chosen to send,
    // info the information text with every line ended by CR LF, sender the
    // sending user's name (senderName).
    static QString picture(const QString& peerEntry, const QString& path);
    static QString text(const QString& peerEntry, const QString& path);
    static QString media(const QString& path, const QString& sender);
    static QString information(const QString& peerEntry, const QString& info);
    static QString encryptedFile(const QString& path, const QString& sender);
    // The user name when it is not blank, else what follows the first ":"
    // of this copy's own profile text.
    static QString senderName(const QString& userName, const QString& ownProfileText);
    // The file-name part of a path: the text after its last separator.
    static QString fileNamePart(const QString& path);

private:
    QString m_tag;
    QString m_tail;
    QString m_sender;
    QString m_fileName;
};

} // namespace lan
