/*
 * Collects known secret values and masks each occurrence, then masks by pattern any OAuth token or
 * client secret field, any code= query parameter and any Authorization header or Bearer
 * credential. For the patterns it keeps the label and replaces only the value with the mask.
 */
#include "cloud/SecretRedactor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace cloud {
namespace {

// Shorter values would blank out ordinary words of a message.
constexpr qsizetype MinimumSecretLength = 6;

const QString Mask = QStringLiteral("***");

} // namespace

void SecretRedactor::addSecret(const QString& value)
{
    // Short values and repeats are dropped, so an empty or missing token never masks anything.
    if (value.size() >= MinimumSecretLength && !m_secrets.contains(value))
        m_secrets.append(value);
}

void SecretRedactor::addTokenJson(const QString& tokenJson)
{
    // Text that is not a JSON object gives an empty object, whose missing fields become empty
    // strings that addSecret drops.
    const QJsonObject token = QJsonDocument::fromJson(tokenJson.toUtf8()).object();
    for (const char* field : {"access_token", "refresh_token", "id_token"})
        addSecret(token.value(QLatin1String(field)).toString());
    addSecret(tokenJson);
}

QString SecretRedactor::redacted(QString text) const
{
    // Longest first, so that a token inside its JSON is not half replaced.
    QStringList bySize = m_secrets;
    std::sort(bySize.begin(), bySize.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& secret : std::as_const(bySize))
        text.replace(secret, Mask);

    static const QRegularExpression tokenField(QString::fromLatin1(
        R"re(("?(?:access_token|refresh_token|id_token|client_secret)"?\s*[:=]\s*"?)[^"&\s,}]+)re"));
    static const QRegularExpression authorization(
        QString::fromLatin1(R"re((Authorization:\s*\w+\s+|\b[Bb]earer\s+)\S+)re"));
    static const QRegularExpression authorizationCode(QString::fromLatin1(R"re(([?&]code=)[^&\s"]+)re"));
    // The first capture keeps the field name and separator, so "access_token":"abc123" becomes
    // "access_token":"***".
    text.replace(tokenField, QStringLiteral("\\1") + Mask);
    text.replace(authorizationCode, QStringLiteral("\\1") + Mask);
    text.replace(authorization, QStringLiteral("\\1") + Mask);
    return text;
}

} // namespace cloud
