#pragma once

#include <QHostAddress>
#include <QMetaType>
#include <QString>

namespace lan {

// Another copy's manager as discovery or pairing found it.
struct RemoteManager {
    QString identifier; // chosen afresh by every manager when it is enabled
    QString text;       // "Slidora" for the family
    QHostAddress address;
    quint16 port = 0; // its listener
};

} // namespace lan

Q_DECLARE_METATYPE(lan::RemoteManager)
