#pragma once

#include "ReceivedResource.h"

#include <QList>

#include <optional>

namespace lan {

// Received resources handled one after the other, in the order they
// arrived: the next is taken only once the one before is finished, so each
// question to the user is answered before the next is asked.
class ReceptionQueue {
public:
    void add(const ReceivedResource& resource) { m_waiting.append(resource); }
    // The first one waiting, now being handled; nothing while another is
    // being handled or none waits.
    std::optional<ReceivedResource> takeNext();
    // The one being handled is done with.
    void finish() { m_handling = false; }
    bool handling() const { return m_handling; }
    // Waiting or being handled.
    int pending() const { return int(m_waiting.size()) + (m_handling ? 1 : 0); }

private:
    QList<ReceivedResource> m_waiting;
    bool m_handling = false;
};

} // namespace lan
