#pragma once

#include <QHash>
#include <QString>

namespace lan {

// The sender's bookkeeping of transfers in flight: what each one carries,
// and the groups of transfers that succeed only together (an information
// text with the files it describes), whose success is told once, when the
// last of them ends and none failed. Plain, so its rules are tested without
// a network; the window words what it reports.
class SendLedger {
public:
    // What to say when a transfer ended.
    struct Ended {
        enum class Report {
            Nothing,        // a failure (said on its own) or a group still under way
            GroupSucceeded, // the last of a group, and none failed: success
            SentSize,       // a file sent as it is: its size, sentSize
            Success,        // a lone transfer with a success text: success
        };
        QString label;
        QString peer;
        bool cancelled = false; // the user stopped it
        Report report = Report::Nothing;
        QString success;
        qint64 sentSize = -1;
    };

    // A group of members transfers; its success text is told when all of
    // them succeeded. Returns the group's number (never 0).
    int openGroup(int members, const QString& success);
    // Forgets a group none of whose transfers started.
    void dropGroup(int group);
    // A member that could not start: it counts as ended and failed.
    void memberNotStarted(int group);

    // A transfer that started: its group (0: alone) and, alone, the text
    // its success is told with (empty: nothing is told).
    void record(quint32 transfer, int group, const QString& success);
    // The transfer sends a file as it is, of this size.
    void setSentSize(quint32 transfer, qint64 size);
    // Its name and its peer's, for the progress row and the reports.
    void setShownAs(quint32 transfer, const QString& label, const QString& peer);
    void markCancelled(quint32 transfer);
    bool contains(quint32 transfer) const { return m_transfers.contains(transfer); }
    QString label(quint32 transfer) const { return m_transfers.value(transfer).label; }
    QString peer(quint32 transfer) const { return m_transfers.value(transfer).peer; }

    // The transfer ended (ok: the peer has it) and leaves the ledger.
    Ended finish(quint32 transfer, bool ok);
    int inFlight() const { return int(m_transfers.size()); }
    int openGroups() const { return int(m_groups.size()); }

private:
    struct Transfer {
        QString label;
        QString peer;
        int group = 0;
        QString success;
        qint64 sentSize = -1;
        bool cancelled = false;
    };
    struct Group {
        int left = 0;
        bool failed = false;
        QString success;
    };

    QHash<quint32, Transfer> m_transfers;
    QHash<int, Group> m_groups;
    int m_nextGroup = 1;
};

} // namespace lan
