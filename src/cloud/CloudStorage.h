#pragma once

#include "cloud/CloudItem.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace cloud {

// A client of one cloud storage account. Calls that reach the service return
// at once with a request number; the outcome follows as signals on the
// thread that owns the client: the data signal of the request (items, drive
// information, share link, progress), then exactly one of `finished` or
// `failed`. Requests run one after another in the order they were made.
class CloudStorage : public QObject {
    Q_OBJECT
public:
    using RequestId = quint64;

    using QObject::QObject;

    virtual QString serviceName() const = 0;
    // Empty for a remote whose configuration is the user's own.
    virtual QString tokenFilePath() const = 0;
    // Where the account's files are, as history references name it (see
    // EncryptedCopy::remoteReference).
    virtual QString location() const = 0;

    // Reads the persisted tokens; true when the token file holds the account.
    virtual bool loadTokens() = 0;
    // True when the loaded file carries an OAuth access token.
    virtual bool hasAccessToken() const = 0;
    // Writes the account's entry to the token file (owner-only).
    virtual bool saveTokens() = 0;
    // Forgets the access token; the next connection needs a sign-in.
    virtual bool clearTokens() = 0;

    // A light request that succeeds only with working tokens.
    virtual RequestId testTokens() = 0;
    // Obtains a fresh access token from the refresh token, then tests it.
    virtual RequestId refreshAccess() = 0;
    // Starts the OAuth sign-in in the system browser: `signInUrlReady` gives
    // the local address to open; `accessTokenReceived` follows a completed
    // sign-in; `signInClosed` ends every sign-in, successful or not.
    virtual RequestId signIn() = 0;
    virtual void cancelSignIn() = 0;

    virtual RequestId readDriveInfo() = 0;
    // Every item under folder (empty: the whole account), at all depths.
    virtual RequestId listItems(const QString& folder = {}) = 0;
    virtual RequestId readItemInfo(const QString& path) = 0;
    // The item's share link, created when it has none: anyone holding the
    // link can read the item (rclone's `link`). A picture preview should
    // rather download the item than make it public.
    virtual RequestId requestShareLink(const QString& path) = 0;
    // A folder named name under parentFolder (empty: at the top).
    virtual RequestId createFolder(const QString& parentFolder, const QString& name) = 0;
    // Puts localFile into folder under its own file name.
    virtual RequestId upload(const QString& localFile, const QString& folder) = 0;
    // Writes the item at path to localFile; the file appears only complete.
    virtual RequestId download(const QString& path, const QString& localFile) = 0;
    // Downloads item into folder under its name reduced to a plain file name.
    virtual RequestId downloadInto(const CloudItem& item, const QString& folder) = 0;
    // Deletes a file, or a folder with everything in it.
    virtual RequestId deleteItem(const CloudItem& item) = 0;

    // Ends the running request and drops the waiting ones, each with `failed`.
    virtual void cancelAll() = 0;

signals:
    void itemsListed(quint64 request, const QList<cloud::CloudItem>& items);
    void itemInfoRead(quint64 request, const cloud::CloudItem& item);
    void driveInfoRead(quint64 request, const cloud::CloudDriveInfo& info);
    void shareLinkReady(quint64 request, const QString& link);
    void transferProgress(quint64 request, const QString& fileName, qint64 position, qint64 total);
    void finished(quint64 request);
    void failed(quint64 request, const QString& message);

    void signInUrlReady(const QUrl& url);
    void accessTokenReceived();
    void signInClosed();
};

} // namespace cloud
