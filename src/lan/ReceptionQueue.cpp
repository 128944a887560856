/*
 * Hands out waiting resources in arrival order, one at a time until finish is called.
 */
#include "ReceptionQueue.h"

namespace lan {

std::optional<ReceivedResource> ReceptionQueue::takeNext()
{
    if (m_handling || m_waiting.isEmpty())
        return std::nullopt;
    m_handling = true;
    return m_waiting.takeFirst();
}

} // namespace lan
