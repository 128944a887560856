#include "ReceivedResource.h"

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

std::shared_ptr<QIODevice> ReceivedResource::openReceivedFile(const QString& path)
{
    auto file = std::make_shared<ReceivedFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    return file;
}

} // namespace lan
