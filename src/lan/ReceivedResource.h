#pragma once

#include <QIODevice>
#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>

namespace lan {

// What became of one received resource, told to its sender once: saved
// (the sender's acknowledgement) or not, with a reason the sender shows.
// An outcome nobody settled is a refusal when its last reference goes, so a
// sender never waits on a resource the receiver let go.
class ReceptionOutcome {
public:
    using Report = std::function<void(bool saved, const QString& reason)>;

    explicit ReceptionOutcome(Report report)
        : m_report(std::move(report))
    {
    }
    ~ReceptionOutcome();
    ReceptionOutcome(const ReceptionOutcome&) = delete;
    ReceptionOutcome& operator=(const ReceptionOutcome&) = delete;

    // Only the first call counts.
    void settle(bool saved, const QString& reason = {});
    bool settled() const { return m_settled; }

private:
    Report m_report;
    bool m_settled = false;
};

// One resource a peer sent: its description and its stream. The stream is
// open for reading at its start; it is backed by a temporary file that is
// removed when the last reference goes, so a receiver may keep it past the
// event or let it go at once.
struct ReceivedResource {
    QString description;
    QString senderIdentifier; // the sending manager
    QString senderText;
    qint64 size = 0;
    std::shared_ptr<QIODevice> stream;
    // Set when the receiving profile confirms its receptions
    // (TetheringAppProfile::setConfirmsReceptions); shared by every copy.
    std::shared_ptr<ReceptionOutcome> outcome;

    // The resource is where it belongs: the sender hears it is done.
    void saved() const;
    // The resource was not kept; the sender shows reason.
    void refused(const QString& reason) const;

    // Opens the finished temporary file at path and takes it over.
    static std::shared_ptr<QIODevice> openReceivedFile(const QString& path);
};

} // namespace lan

Q_DECLARE_METATYPE(lan::ReceivedResource)
