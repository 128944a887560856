/*
 * Profile-side front of the manager. The profile registers itself on construction, tells the
 * manager of text and enable changes so the engine's advertised list is refreshed, and forwards
 * sends and cancels. m_manager is cleared by the manager's destructor, which is why each call
 * checks it first.
 */
#include "TetheringAppProfile.h"

#include "TetheringManager.h"

#include <QBuffer>

namespace lan {

TetheringAppProfile::TetheringAppProfile(TetheringManager* manager)
    : QObject(manager),
      m_manager(manager)
{
    m_manager->addProfile(this);
}

TetheringAppProfile::~TetheringAppProfile()
{
    if (m_manager)
        m_manager->removeProfile(this);
}

void TetheringAppProfile::setText(const QString& text)
{
    m_text = text;
    if (m_manager)
        m_manager->profilesChanged();
}

void TetheringAppProfile::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_manager)
        m_manager->profilesChanged();
}

bool TetheringAppProfile::Connect(const RemoteProfile& profile)
{
    return m_manager && m_manager->isReachable(profile);
}

quint32 TetheringAppProfile::SendStream(const RemoteProfile& profile, const QString& description,
                                        std::unique_ptr<QIODevice> stream)
{
    // Cleared on each call, so errorString describes only the latest attempt.
    m_error.clear();
    if (!m_enabled || !m_manager) {
        m_error = tr("the profile is not enabled");
        return 0;
    }
    return m_manager->sendStream(this, profile, description, std::move(stream), m_error);
}

quint32 TetheringAppProfile::SendStream(const RemoteProfile& profile, const QString& description,
                                        const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    // Opened before it is handed over, because sendStream rejects a stream that is not readable; a
    // QBuffer is not sequential, so seek(0) succeeds.
    buffer->open(QIODevice::ReadOnly);
    return SendStream(profile, description, std::move(buffer));
}

void TetheringAppProfile::CancelStream(quint32 transfer)
{
    if (m_manager)
        m_manager->cancelStream(transfer);
}

} // namespace lan
