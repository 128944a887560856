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
    // Off (the default): a sender hears its resource is done once this
    // profile has it. On: the receiver of resourceReceived says when the
    // resource is saved or why not (ReceivedResource::saved / refused), and
    // the sender hears that instead.
    bool confirmsReceptions() const { return m_confirms; }
    void setConfirmsReceptions(bool confirms) { m_confirms = confirms; }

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
    // The peer has the whole stream (and saved it, when it confirms).
    void streamSent(quint32 transfer);
    // refusal: when the peer refused the stream or could not save it, its
    // reason (text from the network); empty for every other failure.
    void sendFailed(quint32 transfer, const QString& message, const QString& refusal);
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
    bool m_confirms = false;
    QString m_error;
};

} // namespace lan
