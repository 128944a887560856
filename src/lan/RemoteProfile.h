#pragma once

#include <QMetaType>
#include <QString>

namespace lan {

// An app profile of a paired manager: what the peer list shows and what
// SendStream addresses.
struct RemoteProfile {
    QString managerIdentifier;
    QString text; // for example "CryvaultApp1:Dee 42"

    friend bool operator==(const RemoteProfile&, const RemoteProfile&) = default;
};

} // namespace lan

Q_DECLARE_METATYPE(lan::RemoteProfile)
