#pragma once

#include <QIODevice>
#include <QMetaType>
#include <QString>

#include <memory>

namespace lan {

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

    // Opens the finished temporary file at path and takes it over.
    static std::shared_ptr<QIODevice> openReceivedFile(const QString& path);
};

} // namespace lan

Q_DECLARE_METATYPE(lan::ReceivedResource)
