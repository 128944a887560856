#pragma once

#include <QString>
#include <QStringList>

namespace cloud {

// Takes tokens, secrets and share links out of texts that may be shown or
// logged, such as rclone's error messages: known values are replaced by
// "***", and so is anything that looks like an OAuth token field or an
// Authorization header whatever its value.
class SecretRedactor {
public:
    void addSecret(const QString& value);
    // The access and refresh tokens of an rclone "token" value (JSON).
    void addTokenJson(const QString& tokenJson);

    QString redacted(QString text) const;

private:
    QStringList m_secrets;
};

} // namespace cloud
