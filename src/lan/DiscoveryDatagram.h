#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lan {

// The UDP datagrams of discovery: a question any manager may send to the
// announce port, and the answer a listening manager returns to the asker
// with its identifier, its text and the port of its listener. Nothing secret
// travels here; pairing happens over TLS afterwards.
struct DiscoveryDatagram {
    static constexpr qint64 MaxBytes = 2048;

    struct Answer {
        QString identifier;
        QString managerText;
        quint16 listenPort = 0;
    };

    static QByteArray question();
    static bool isQuestion(const QByteArray& datagram);
    static QByteArray answer(const Answer& answer);
    static std::optional<Answer> parseAnswer(const QByteArray& datagram);
};

} // namespace lan
