#pragma once

#include "ReceivedResource.h"
#include "RemoteProfile.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QIODevice;

namespace lan {

class TetheringManager;

// This copy's app profile: the name peers list it under, and the sending and
// receiving of resources (a description plus a stream). Signals arrive on
// the manager's thread, in the order the resources arrived.
class TetheringAppProfile : public QObject {
    Q_OBJECT
public:
    explicit TetheringAppProfile(TetheringManager* manager);
    ~TetheringAppProfile() override;

    TetheringManager* manager() const { return m_manager; }
    QString text() const { return m_text; }
    void setText(const QString& text);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Whether the profile's manager is paired and its connection up.
    bool Connect(const RemoteProfile& profile);
    // Sends the whole stream, from its start, with the description. The
    // profile takes the stream over, so the caller may let go at once; the
    // stream must be open for reading and of known size (a file or a
    // buffer). Returns the transfer's number, reported again by streamSent
    // or sendFailed; 0 when it cannot even start (errorString()).
    quint32 SendStream(const RemoteProfile& profile, const QString& description, std::unique_ptr<QIODevice> stream);
    quint32 SendStream(const RemoteProfile& profile, const QString& description, const QByteArray& bytes);
    // Stops a stream of this profile: sendFailed follows with "cancelled",
    // and the peer keeps nothing of it.
    void CancelStream(quint32 transfer);
    QString errorString() const { return m_error; }

signals:
    void resourceReceived(const lan::ReceivedResource& resource);
    // The peer has the whole stream.
    void streamSent(quint32 transfer);
    void sendFailed(quint32 transfer, const QString& message);
    // How much of an outgoing stream has gone out, now and then on the way.
    void sendProgress(quint32 transfer, qint64 done, qint64 total);
    // A peer's resource this side could not take (no room in the receiving
    // folder, cannot write it); the sender learns it as sendFailed.
    void resourceRefused(const QString& description, const QString& reason);

private:
    friend class TetheringManager;

    TetheringManager* m_manager;
    QString m_text;
    bool m_enabled = false;
    QString m_error;
};

} // namespace lan
