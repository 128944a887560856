/*
 * Keeps the per-transfer entries and group counters that finish turns into one report for each
 * ended transfer. A group starts at its member count. memberNotStarted and each member's finish
 * count it down, a failure stays set, and the group is erased once the count reaches zero.
 */
#include "SendLedger.h"

namespace lan {

int SendLedger::openGroup(int members, const QString& success)
{
    // Numbers start at 1, so 0 stays free to mean no group in Transfer::group.
    const int group = m_nextGroup++;
    m_groups.insert(group, {members, false, success});
    return group;
}

void SendLedger::dropGroup(int group)
{
    m_groups.remove(group);
}

void SendLedger::memberNotStarted(int group)
{
    const auto it = m_groups.find(group);
    if (it == m_groups.end())
        return;
    // The member never reaches finish, so its share of the count is taken here, and the group can
    // no longer succeed.
    it->left -= 1;
    it->failed = true;
}

// A transfer may report its start before send() has returned its number, so
// each of these makes the entry it fills in.
void SendLedger::record(quint32 transfer, int group, const QString& success)
{
    Transfer& entry = m_transfers[transfer];
    entry.group = group;
    entry.success = success;
}

void SendLedger::setSentSize(quint32 transfer, qint64 size)
{
    m_transfers[transfer].sentSize = size;
}

void SendLedger::setShownAs(quint32 transfer, const QString& label, const QString& peer)
{
    Transfer& entry = m_transfers[transfer];
    entry.label = label;
    entry.peer = peer;
}

void SendLedger::markCancelled(quint32 transfer)
{
    const auto it = m_transfers.find(transfer);
    if (it != m_transfers.end())
        it->cancelled = true;
}

SendLedger::Ended SendLedger::finish(quint32 transfer, bool ok)
{
    const Transfer done = m_transfers.take(transfer);
    Ended ended;
    ended.label = done.label;
    ended.peer = done.peer;
    ended.cancelled = done.cancelled;
    if (done.group != 0) {
        const auto group = m_groups.find(done.group);
        if (group == m_groups.end())
            return ended;
        group->failed = group->failed || !ok;
        // Example: a group of 2 whose members both end ok goes 2, 1, 0 and reports GroupSucceeded
        // once; one failure makes the last end report Nothing.
        if (--group->left <= 0) {
            if (!group->failed) {
                ended.report = Ended::Report::GroupSucceeded;
                ended.success = group->success;
            }
            m_groups.erase(group);
        }
        return ended;
    }
    if (ok && done.sentSize >= 0) {
        ended.report = Ended::Report::SentSize;
        ended.sentSize = done.sentSize;
    } else if (ok && !done.success.isEmpty()) {
        ended.report = Ended::Report::Success;
        ended.success = done.success;
    }
    return ended;
}

} // namespace lan
