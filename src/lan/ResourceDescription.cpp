/*
 * Parses a peer's resource description into tag, tail, sender and file name, and builds the
 * descriptions this side sends. Long forms join the peer entry and a path around a '|'. File forms
 * put a path, ' - ' and the sender's name after a five-letter tag.
 */
#include "ResourceDescription.h"

#include <QStringList>

namespace lan {
namespace {

// The hyphen form cuts this many characters off the front before the file name.
constexpr qsizetype ShortTagLength = 5; // every tag but "Picture"

QString tagOf(const QString& description)
{
    static const QStringList tags{"Picture", "Text", "Media", "Encrp", "FEncr"};
    for (const QString& tag : tags) {
        if (description.startsWith(tag))
            return tag;
    }
    return {};
}

QString afterLastOf(const QString& text, const QString& separators)
{
    // Starting at -1 makes a text with no separator come back whole, as mid(0).
    qsizetype cut = -1;
    for (const QChar separator : separators)
        cut = std::max(cut, text.lastIndexOf(separator));
    return text.mid(cut + 1);
}

} // namespace

ResourceDescription::Kind ResourceDescription::kind() const
{
    if (m_tag == QLatin1String("Picture"))
        return Kind::Picture;
    if (m_tag == QLatin1String("Text"))
        return Kind::Text;
    if (m_tag == QLatin1String("Encrp"))
        return Kind::Information;
    if (m_tag == QLatin1String("Media"))
        return Kind::Media;
    if (m_tag == QLatin1String("FEncr"))
        return Kind::EncryptedFile;
    return Kind::Unknown;
}

ResourceDescription::ResourceDescription(const QString& description)
    : m_tag(tagOf(description))
{
    QString namePart;
    // Example: in 'TextLaptop|C:\a\b.txt' the '|' is at 10, so the tail is 'C:\a\b.txt', the
    // sender is 'TextLaptop' (tag included) and the file name is 'b.txt'.
    const qsizetype bar = description.lastIndexOf(u'|');
    if (bar >= 0) {
        m_tail = description.mid(bar + 1);
        m_sender = description.left(bar).trimmed();
        namePart = description;
    } else {
        // Example: in 'MediaPhoto.jpg - Dee' the last '-' is at 15, so the tail is ' Dee', the
        // sender is 'Dee', and the name part mid(5, 10) trims to 'Photo.jpg'.
        const qsizetype hyphen = description.lastIndexOf(u'-');
        m_tail = hyphen >= 0 ? description.mid(hyphen + 1) : QString();
        m_sender = m_tail.trimmed();
        const qsizetype nameEnd = hyphen >= 0 ? hyphen : description.size();
        // The max with 0 stops a hyphen inside the first five characters from giving a negative
        // length, which mid would read as the whole rest.
        namePart = description.mid(ShortTagLength, std::max<qsizetype>(0, nameEnd - ShortTagLength));
    }
    m_fileName = afterLastOf(namePart, QStringLiteral("\\/:")).trimmed();
}

QString ResourceDescription::plainFileName(const QString& name)
{
    const QString plain = afterLastOf(name, QStringLiteral("\\/:")).trimmed();
    // Example: 'C:\x\..' leaves '..' and returns empty, while ' report.pdf ' returns 'report.pdf'.
    if (plain.isEmpty() || plain == "." || plain == "..")
        return {};
    for (const QChar c : plain) {
        if (c.category() == QChar::Other_Control)
            return {};
    }
    return plain;
}

QString ResourceDescription::picture(const QString& peerEntry, const QString& path)
{
    return QStringLiteral("Picture") + peerEntry + u'|' + path;
}

QString ResourceDescription::text(const QString& peerEntry, const QString& path)
{
    return QStringLiteral("Text") + peerEntry + u'|' + path;
}

QString ResourceDescription::media(const QString& path, const QString& sender)
{
    return QStringLiteral("Media") + fileNamePart(path) + QStringLiteral(" - ") + sender;
}

QString ResourceDescription::information(const QString& peerEntry, const QString& info)
{
    return QStringLiteral("Encrp") + peerEntry + u'|' + info;
}

QString ResourceDescription::encryptedFile(const QString& path, const QString& sender)
{
    return QStringLiteral("FEncr") + fileNamePart(path) + QStringLiteral(" - ") + sender;
}

QString ResourceDescription::senderName(const QString& userName, const QString& ownProfileText)
{
    if (!userName.trimmed().isEmpty())
        return userName;
    const qsizetype colon = ownProfileText.indexOf(u':');
    // Example: with a blank user name, the profile text 'CryvaultApp1:Dee 42' gives 'Dee 42'; a
    // text without a colon gives empty.
    return colon >= 0 ? ownProfileText.mid(colon + 1) : QString();
}

QString ResourceDescription::fileNamePart(const QString& path)
{
    // Native paths here, the peer's "\" paths in what was received.
    return afterLastOf(path, QStringLiteral("\\/"));
}

} // namespace lan
