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
    // A service that cannot be reached is reported within seconds: rclone's
    // own defaults (3 and 10 tries, with growing pauses) took 45 s to give
    // up on a stopped server.
    int retries = 2;         // whole-operation tries
    int lowLevelRetries = 3; // per-request tries
    int connectTimeoutSeconds = 5;
    int idleTimeoutSeconds = 60;
    QString bandwidthLimit; // rclone's --bwlimit form, e.g. "1M"; empty = none
};

} // namespace cloud
