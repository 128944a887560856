/*
 * Ties a received resource's temporary file to the life of its shared stream, and passes the
 * receiver's verdict to the sender at most once. openReceivedFile wraps the file so that the last
 * reference deletes it. saved and refused go through the shared outcome, whose destructor settles
 * anything still open as a refusal.
 */
#include "ReceivedResource.h"

#include <QCoreApplication>
#include <QFile>

namespace lan {
namespace {

// A received stream's file, removed with its last reader.
class ReceivedFile : public QFile {
public:
    using QFile::QFile;
    ~ReceivedFile() override
    {
        close();
        remove();
    }
};

} // namespace

ReceptionOutcome::~ReceptionOutcome()
{
    settle(false, QCoreApplication::translate("ReceivedResource", "the receiver did not keep it"));
}

void ReceptionOutcome::settle(bool saved, const QString& reason)
{
    if (m_settled)
        return;
    m_settled = true;
    if (m_report)
        m_report(saved, reason);
}

void ReceivedResource::saved() const
{
    if (outcome)
        outcome->settle(true);
}

void ReceivedResource::refused(const QString& reason) const
{
    if (outcome)
        outcome->settle(false, reason);
}

std::shared_ptr<QIODevice> ReceivedResource::openReceivedFile(const QString& path)
{
    auto file = std::make_shared<ReceivedFile>(path);
    // When the open fails, the file object is released here, and its destructor removes the file.
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    return file;
}

} // namespace lan
