#pragma once

#include <QString>

namespace cloud {

// The user agent every request to a service carries.
inline const QString DefaultUserAgent =
    QStringLiteral("Mozilla/5.001 (windows; U; NT4.0; en-US; rv:1.0) Gecko/25250101");

// How a client reaches its service. The application key and secret are the
// deployer's registration with the service; empty means rclone's own.
struct CloudSettings {
    QString applicationKey;
    QString applicationSecret;
    QString userAgent = DefaultUserAgent;
    QString rcloneProgram = QStringLiteral("rclone");
    int retries = 3;                 // whole-operation retries (rclone's default)
    int lowLevelRetries = 10;        // per-request retries (rclone's default)
    int connectTimeoutSeconds = 60;
    int idleTimeoutSeconds = 300;
    QString bandwidthLimit;          // rclone's --bwlimit form, e.g. "1M"; empty = none
};

} // namespace cloud
