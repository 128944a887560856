/*
 * Runs one connection to a peer manager through the states Pairing, Connecting, Greeting, Ready
 * and Finished. Pairing messages in the clear agree a pre-shared key, TLS starts under that key,
 * and each side sends a Hello; after that, resources flow as framed blocks. Outgoing streams queue
 * in m_queue, and pump() sends them as a ResourceBegin followed by data frames, keeping only a few
 * pieces ahead of the socket. Incoming data goes straight to a temporary file and is reported once
 * whole, then acknowledged or refused through settle(). Every ending passes through fail(),
 * finish() or close().
 */
#include "PeerSession.h"

#include "PairingHandshake.h"
#include "ReceiveTemporaries.h"
#include "ReceivedFileSaver.h"

#include <QDir>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslPreSharedKeyAuthenticator>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>

namespace lan {
namespace {

// A 1 MiB block travels as one frame but passes through the socket in
// pieces: small buffers keep the TLS layer's copies cheap and memory flat.
constexpr qint64 PieceBytes = 64 * 1024;
// Bytes waiting for the network before the next piece is read.
constexpr qint64 SendHighWater = 4 * PieceBytes;
// Decrypted bytes kept before reading pauses; above the largest control
// frame (data frames are consumed piece by piece).
constexpr qint64 ReceiveBufferBytes = MaxControlPayload + 4 * PieceBytes;
// With keepAliveMs as the ping interval, a peer silent for more than three intervals is dropped;
// 5000 ms gives 15 s.
constexpr int SilentKeepAlives = 3;

// Stated by TLS's client; the key itself is the CPace one.
const QByteArray PskIdentity = QByteArrayLiteral("cryvault-lan-3");

QSslConfiguration pskConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // TLS 1.2 with ephemeral ECDH mixed into the pre-shared key (CPace's
    // key, fresh for every connection); the Finished messages prove that
    // both sides hold the same key, that is, used the same password.
    configuration.setProtocol(QSsl::TlsV1_2);
    configuration.setCiphers({QSslCipher(QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305")),
                              QSslCipher(QStringLiteral("ECDHE-PSK-AES128-CBC-SHA256"))});
    // No certificates: the peer is authenticated only by holding the same pre-shared key.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setCaCertificates({});
    return configuration;
}

QString readableAddress(const QHostAddress& address)
{
    // An IPv4-mapped IPv6 address is shown in dotted IPv4 form.
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}

} // namespace

PeerSession::PeerSession(Role role, SessionSetup setup, QObject* parent)
    : QObject(parent),
      m_role(role),
      m_setup(std::move(setup)),
      m_socket(new QSslSocket(this)),
      m_pairing(std::make_unique<PairingHandshake>(
          role == Role::Initiator ? PairingHandshake::Role::Initiator : PairingHandshake::Role::Listener,
          m_setup.password, m_setup.localHello.managerIdentifier, m_setup.localHello.managerText))
{
    // One deadline covers pairing, TLS and the Hello; handleHello stops it.
    m_handshakeTimer.setSingleShot(true);
    m_handshakeTimer.setInterval(m_setup.handshakeTimeoutMs);
    connect(&m_handshakeTimer, &QTimer::timeout, this,
            [this] { fail(tr("the peer did not complete pairing in time")); });
    m_keepAliveTimer.setInterval(m_setup.keepAliveMs);
    connect(&m_keepAliveTimer, &QTimer::timeout, this, &PeerSession::onKeepAlive);
    configureSocket();
}

PeerSession::~PeerSession() = default;

void PeerSession::configureSocket()
{
    m_socket->setSslConfiguration(pskConfiguration());
    // Caps the decrypted bytes Qt buffers, so a sender that outpaces the file writes is held back
    // by the socket.
    m_socket->setReadBufferSize(ReceiveBufferBytes);

    connect(m_socket, &QSslSocket::preSharedKeyAuthenticationRequired, this,
            [this](QSslPreSharedKeyAuthenticator* authenticator) {
                if (m_role == Role::Acceptor) // TLS's client, see onPairingReadyRead
                    authenticator->setIdentity(PskIdentity);
                authenticator->setPreSharedKey(m_pairing->key());
                // Lets onSocketGone tell a password mismatch apart from other handshake failures.
                m_keysOffered = true;
            });
    connect(m_socket, &QSslSocket::connected, this, &PeerSession::onConnected);
    connect(m_socket, &QSslSocket::encrypted, this, &PeerSession::onEncrypted);
    connect(m_socket, &QSslSocket::readyRead, this, &PeerSession::onReadyRead);
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, &PeerSession::pump);
    connect(m_socket, &QSslSocket::disconnected, this, &PeerSession::onSocketGone);
    connect(m_socket, &QSslSocket::errorOccurred, this, &PeerSession::onSocketGone);
}

void PeerSession::connectTo(const QHostAddress& address, quint16 port)
{
    m_peerName = readableAddress(address);
    // Starts before the connection exists, so an unreachable peer also ends in fail().
    m_handshakeTimer.start();
    m_socket->connectToHost(address, port);
}

// Takes an accepted socket; startAccepting() must follow to start the deadline and read whatever
// has already arrived.
bool PeerSession::adopt(qintptr socketDescriptor)
{
    if (!m_socket->setSocketDescriptor(socketDescriptor))
        return false;
    m_peerName = readableAddress(m_socket->peerAddress());
    return true;
}

void PeerSession::startAccepting()
{
    m_handshakeTimer.start();
    // Reads bytes already buffered now instead of waiting for another readyRead.
    if (m_socket->bytesAvailable() > 0)
        onPairingReadyRead();
}

// The initiator opens the pairing with its session id and identifier.
void PeerSession::onConnected()
{
    if (m_role == Role::Initiator && m_state == State::Pairing)
        writeRaw(m_pairing->offer());
}

// Reads only what the current message still lacks, so no byte past its end is consumed. It takes
// the 8 header bytes first, then the payload length from bytes 6 and 7: for a 40-byte payload,
// wanted goes 8, then 40, then 0 once the message is whole. Returns false when the socket runs
// dry, when the first byte looks like TLS, or after failing on a bad header.
bool PeerSession::takePairingMessage(PairingHeader& header, QByteArray& payload)
{
    for (;;) {
        const qint64 wanted = m_pairingInbox.size() < PairingHeaderBytes ? PairingHeaderBytes - m_pairingInbox.size()
                                                                         : PairingHeaderBytes
                + qint64(qFromBigEndian<quint16>(m_pairingInbox.constData() + 6)) - m_pairingInbox.size();
        if (wanted == 0) {
            // Cannot be nullopt: the same header passed parsePairingHeader when its eighth byte
            // arrived.
            header = *parsePairingHeader(m_pairingInbox);
            payload = m_pairingInbox.mid(PairingHeaderBytes);
            m_pairingInbox.clear();
            return true;
        }
        const qint64 count = std::min(wanted, m_socket->bytesAvailable());
        if (count <= 0)
            return false;
        m_pairingInbox.append(m_socket->read(count));
        if (isTlsRecordStart(m_pairingInbox.front()))
            return false; // onPairingReadyRead tells the versions
        // Checked as soon as the header is whole, so an oversized length fails at once instead of
        // waiting for its payload.
        if (m_pairingInbox.size() == PairingHeaderBytes && !parsePairingHeader(m_pairingInbox)) {
            fail(tr("the peer sent a malformed pairing message"));
            return false;
        }
    }
}

void PeerSession::onPairingReadyRead()
{
    PairingHeader header;
    QByteArray payload;
    // One readyRead may bring several messages; the loop ends when the state leaves Pairing.
    while (m_state == State::Pairing) {
        if (!takePairingMessage(header, payload)) {
            if (m_state == State::Pairing && !m_pairingInbox.isEmpty() && isTlsRecordStart(m_pairingInbox.front())) {
                // Version 2 or earlier started TLS at once: tell it in TLS's words.
                if (m_role == Role::Acceptor)
                    writeRaw(tlsProtocolVersionAlert());
                failOnVersion(tr("2 or earlier"));
            }
            return;
        }
        const PairingHandshake::Step step = m_pairing->handle(header, payload);
        // Written before the outcome is acted on: a Finish or a version answer must reach the peer
        // first.
        if (!step.send.isEmpty())
            writeRaw(step.send);
        switch (step.outcome) {
        case PairingHandshake::Outcome::Continue: break;
        case PairingHandshake::Outcome::KeyReady:
            // The side that read the last pairing message (the listener)
            // is TLS's client: nothing follows that message, so no byte of
            // the handshake is ever read as pairing.
            m_state = State::Connecting;
            if (m_role == Role::Acceptor)
                m_socket->startClientEncryption();
            else
                m_socket->startServerEncryption();
            // Returns at once, so the remaining bytes are left to the TLS layer instead of being
            // read as pairing.
            return;
        case PairingHandshake::Outcome::OtherVersion: failOnVersion(QString::number(m_pairing->peerVersion())); return;
        case PairingHandshake::Outcome::Malformed: fail(tr("the peer sent a malformed pairing message")); return;
        case PairingHandshake::Outcome::OutOfTurn: fail(tr("the peer sent a pairing message out of turn")); return;
        case PairingHandshake::Outcome::UnusableKey: fail(tr("the peer sent an unusable pairing key")); return;
        }
    }
}

void PeerSession::failOnVersion(const QString& theirs)
{
    // Pushes out the alert or version answer written just before, ahead of fail()'s abort.
    m_socket->flush();
    fail(tr("%1 runs another version of the sharing protocol (%2, this copy %3)")
             .arg(m_peerName, theirs)
             .arg(ProtocolVersion));
}

void PeerSession::setLocalProfiles(const QStringList& profileTexts)
{
    // Only later ResourceBegin frames are checked against the new list; a Hello already sent keeps
    // the old one.
    m_setup.localHello.profileTexts = profileTexts;
}

void PeerSession::onEncrypted()
{
    // In Greeting, onReadyRead accepts nothing but the peer's Hello.
    m_state = State::Greeting;
    m_sinceLastFrame.start();
    writeFrame(FrameType::Hello, m_setup.localHello.encode());
}

void PeerSession::onReadyRead()
{
    if (m_state == State::Pairing) {
        onPairingReadyRead();
        return;
    }
    // Data frames are taken in pieces as they arrive and other frames only once whole, which is
    // why only the header is peeked first.
    while (m_state == State::Greeting || m_state == State::Ready) {
        if (m_dataLeftInFrame > 0) {
            if (!takeDataPiece())
                return;
            continue;
        }
        if (m_socket->bytesAvailable() < FrameHeaderBytes)
            return;
        const QByteArray headerBytes = m_socket->peek(FrameHeaderBytes);
        const std::optional<FrameHeader> header = parseFrameHeader(headerBytes);
        if (!header || (m_state == State::Greeting && header->type != FrameType::Hello)) {
            fail(tr("the peer sent a malformed frame"));
            return;
        }
        // A data block may be larger than ReceiveBufferBytes, so waiting for it to arrive whole
        // could stall.
        if (header->type == FrameType::ResourceData && m_state == State::Ready) {
            m_socket->skip(FrameHeaderBytes);
            m_sinceLastFrame.restart();
            if (!startDataFrame(header->length))
                return;
            continue;
        }
        // The header stays buffered, so the next readyRead peeks it again until the whole control
        // frame is there.
        if (m_socket->bytesAvailable() < FrameHeaderBytes + qint64(header->length))
            return;
        m_socket->skip(FrameHeaderBytes);
        const QByteArray payload = m_socket->read(header->length);
        m_sinceLastFrame.restart();
        // Handlers return whether the session is still Ready, so the loop stops as soon as one
        // fails or closes it.
        if (!handleFrame(header->type, payload))
            return;
    }
}

bool PeerSession::handleFrame(FrameType type, const QByteArray& payload)
{
    if (m_state == State::Greeting)
        return handleHello(payload);
    switch (type) {
    case FrameType::Hello: fail(tr("the peer greeted twice")); return false;
    case FrameType::ResourceBegin: return handleBegin(payload);
    case FrameType::ResourceData: // taken piece by piece in onReadyRead
        return false;
    case FrameType::ResourceAck: return handleAck(payload);
    case FrameType::ResourceRefused: return handleRefused(payload);
    case FrameType::ResourceCancelled: return handleCancelled(payload);
    case FrameType::Ping: return true;
    case FrameType::Bye: finish(tr("the remote manager shut down")); return false;
    }
    return false;
}

bool PeerSession::handleHello(const QByteArray& payload)
{
    std::optional<Hello> hello = Hello::decode(payload);
    // The Hello must carry the identifier CPace bound into the key, so a peer cannot pair under
    // one name and greet under another.
    if (hello && hello->managerIdentifier != m_pairing->peerIdentifier()) {
        fail(tr("the peer greeted under another name than it paired with"));
        return false;
    }
    // Only an undecodable Hello is checked for its version, and it is reported as another version
    // only when that version differs.
    if (!hello && Hello::versionOf(payload) != ProtocolVersion) {
        fail(tr("%1 runs another version of the sharing protocol (%2, this copy %3)")
                 .arg(m_peerName)
                 .arg(Hello::versionOf(payload))
                 .arg(ProtocolVersion));
        return false;
    }
    if (!hello) {
        fail(tr("the peer sent a malformed greeting"));
        return false;
    }
    m_remoteHello = std::move(*hello);
    m_state = State::Ready;
    m_handshakeTimer.stop();
    m_keepAliveTimer.start();
    emit ready();
    // Sends queued before the greeting start now; pump may itself end the session, hence the state
    // check.
    pump();
    return m_state == State::Ready;
}

bool PeerSession::handleBegin(const QByteArray& payload)
{
    std::optional<ResourceBegin> begin = ResourceBegin::decode(payload);
    // Only one incoming resource at a time: a second Begin before the first has ended fails the
    // session, as does a size beyond qint64.
    if (!begin || m_incoming || begin->size > quint64(std::numeric_limits<qint64>::max())) {
        fail(tr("the peer sent a malformed resource header"));
        return false;
    }
    Incoming incoming;
    incoming.transfer = begin->transfer;
    incoming.profileText = begin->profileText;
    incoming.description = begin->description;
    incoming.size = qint64(begin->size);
    incoming.remaining = incoming.size;
    m_incoming = std::move(incoming);

    // With no receive folder set, both the free-space check and the temporary file use the
    // system's temporary folder.
    const QString folder = m_setup.receiveFolder.isEmpty() ? QDir::tempPath() : m_setup.receiveFolder;
    // A refused resource keeps m_incoming without a file, so its data frames are still read and
    // counted, then dropped, keeping the stream in step.
    if (!m_setup.localHello.profileTexts.contains(begin->profileText)) {
        refuseIncoming(tr("no such profile"));
    } else if (QStorageInfo(folder).bytesAvailable() < m_incoming->size) {
        refuseIncoming(tr("not enough free space"));
    } else {
        m_incoming->file = std::make_unique<QTemporaryFile>(ReceiveTemporaries::arrivingTemplate(folder));
        if (!m_incoming->file->open())
            refuseIncoming(tr("cannot store the resource"));
    }
    // A zero-byte resource has no data frames and completes at once.
    if (m_incoming->remaining == 0)
        completeIncoming();
    return m_state == State::Ready;
}

bool PeerSession::startDataFrame(quint32 length)
{
    // A data frame may not come with no resource begun, nor promise more than the resource still
    // owes.
    if (!m_incoming || qint64(length) > m_incoming->remaining) {
        fail(tr("the peer sent more bytes than it announced"));
        return false;
    }
    m_dataLeftInFrame = length;
    return true;
}

bool PeerSession::takeDataPiece()
{
    // Takes at most one piece and no more than the frame holds or the socket has: 200000 bytes
    // left in the frame with 100000 buffered reads 65536 now.
    const qint64 count = std::min({m_dataLeftInFrame, m_socket->bytesAvailable(), PieceBytes});
    if (count <= 0)
        return false;
    m_piece.resize(count);
    if (m_socket->read(m_piece.data(), count) != count) {
        fail(tr("the connection broke"));
        return false;
    }
    m_sinceLastFrame.restart();
    // A failed write refuses the resource but keeps counting its bytes, so its remaining frames
    // are still taken off the wire.
    if (m_incoming->file && !ReceivedFileSaver::writeWhole(*m_incoming->file, m_piece))
        refuseIncoming(ReceivedFileSaver::writeFailure(*m_incoming->file));
    m_dataLeftInFrame -= count;
    m_incoming->remaining -= count;
    if (m_incoming->remaining == 0)
        completeIncoming();
    return m_state == State::Ready;
}

void PeerSession::refuseIncoming(const QString& reason)
{
    // Dropping the temporary file removes what had arrived.
    m_incoming->file.reset();
    sendRefusal(m_incoming->transfer, reason);
    emit incomingRefused(m_incoming->description, reason);
}

void PeerSession::sendRefusal(quint32 transfer, const QString& reason)
{
    PayloadWriter writer;
    writer.u32(transfer);
    writer.shortText(reason.left(MaxTextBytes / 4));
    writeFrame(FrameType::ResourceRefused, writer.bytes());
}

void PeerSession::completeIncoming()
{
    // A resource already refused has no file and ends here, its refusal having been sent.
    Incoming incoming = std::move(*m_incoming);
    m_incoming.reset();
    if (!incoming.file)
        return;
    if (!incoming.file->flush()) {
        const QString reason = ReceivedFileSaver::writeFailure(*incoming.file);
        sendRefusal(incoming.transfer, reason);
        emit incomingRefused(incoming.description, reason);
        return;
    }
    incoming.file->close();
    // Kept on disk after the object goes; whoever handles resourceArrived takes over the file at
    // path.
    incoming.file->setAutoRemove(false);
    const QString path = incoming.file->fileName();
    incoming.file.reset();
    // Not acknowledged yet: the resource still has to reach its place.
    m_unsettled.push_back(incoming.transfer);
    emit resourceArrived(incoming.transfer, incoming.profileText, incoming.description, path, incoming.size);
}

bool PeerSession::settle(quint32 transfer, bool saved, const QString& reason)
{
    const auto it = std::find(m_unsettled.begin(), m_unsettled.end(), transfer);
    // Only a transfer that arrived whole and is not yet settled, and only while Ready; otherwise
    // nothing is sent and false is returned.
    if (it == m_unsettled.end() || m_state != State::Ready)
        return false;
    m_unsettled.erase(it);
    if (!saved) {
        sendRefusal(transfer, reason);
        return true;
    }
    PayloadWriter writer;
    writer.u32(transfer);
    writeFrame(FrameType::ResourceAck, writer.bytes());
    return true;
}

bool PeerSession::handleAck(const QByteArray& payload)
{
    PayloadReader reader(payload);
    const quint32 transfer = reader.u32();
    // Outcomes may come in another order than the resources went: the
    // receiver may ask its user about one while it saves the next.
    const auto awaited = std::find(m_awaitingAck.begin(), m_awaitingAck.end(), transfer);
    // An Ack with extra bytes, or for a transfer that is not awaited, ends the session.
    if (!reader.atEnd() || awaited == m_awaitingAck.end()) {
        fail(tr("the peer acknowledged a resource it was not sent"));
        return false;
    }
    m_awaitingAck.erase(awaited);
    emit transferFinished(transfer, true, {}, {});
    return m_state == State::Ready;
}

// The sender stopped the resource under way between two blocks: what arrived
// of it is thrown away.
bool PeerSession::handleCancelled(const QByteArray& payload)
{
    PayloadReader reader(payload);
    const quint32 transfer = reader.u32();
    // Valid only between two data frames of the resource now arriving.
    if (!reader.atEnd() || !m_incoming || m_incoming->transfer != transfer || m_dataLeftInFrame != 0) {
        fail(tr("the peer cancelled a resource it was not sending"));
        return false;
    }
    const QString description = m_incoming->description;
    // A resource already refused was reported then, so the cancellation is reported only while its
    // file was still kept.
    const bool kept = m_incoming->file != nullptr;
    m_incoming.reset();
    if (kept)
        emit incomingRefused(description, tr("the sender cancelled it"));
    return true;
}

bool PeerSession::handleRefused(const QByteArray& payload)
{
    PayloadReader reader(payload);
    const quint32 transfer = reader.u32();
    const QString reason = reader.shortText();
    if (!reader.atEnd()) {
        fail(tr("the peer sent a malformed refusal"));
        return false;
    }
    const auto awaited = std::find(m_awaitingAck.begin(), m_awaitingAck.end(), transfer);
    // A refusal may come while the resource is still being sent or after it went out whole; either
    // way transferFinished is emitted once, and refused keeps pump from awaiting an Ack.
    if (m_current && m_current->transfer == transfer && !m_current->refused) {
        // The receiver skips the rest; it is still sent to keep the frames in step.
        m_current->refused = true;
    } else if (awaited != m_awaitingAck.end()) {
        m_awaitingAck.erase(awaited);
    } else {
        fail(tr("the peer refused a resource it was not sent"));
        return false;
    }
    emit transferFinished(transfer, false, tr("the peer refused the resource: %1").arg(reason), reason);
    return m_state == State::Ready;
}

void PeerSession::send(quint32 transfer, const QString& profileText, const QString& description,
                       std::unique_ptr<QIODevice> stream)
{
    if (m_state == State::Finished) {
        emit transferFinished(transfer, false, tr("the connection to the peer is closed"), {});
        return;
    }
    Outgoing outgoing;
    outgoing.transfer = transfer;
    outgoing.profileText = profileText;
    outgoing.description = description;
    // Read once and announced in ResourceBegin; a stream that then yields fewer bytes fails the
    // session.
    outgoing.size = stream->size();
    outgoing.remaining = outgoing.size;
    outgoing.stream = std::move(stream);
    m_queue.push_back(std::move(outgoing));
    // Before Ready the stream just waits in the queue, because pump writes nothing until the Hello
    // has arrived.
    pump();
}

bool PeerSession::cancel(quint32 transfer)
{
    // A transfer not begun yet is simply dropped; the peer never heard of it.
    const auto queued =
        std::find_if(m_queue.begin(), m_queue.end(), [transfer](const Outgoing& o) { return o.transfer == transfer; });
    if (queued != m_queue.end()) {
        m_queue.erase(queued);
        emit transferFinished(transfer, false, tr("cancelled"), {});
        return true;
    }
    if (!m_current || m_current->transfer != transfer)
        return false;
    if (!m_current->cancelled) {
        // The block announced is finished as announced; nothing after it.
        m_current->cancelled = true;
        // Shrinks what is left to the current frame's unsent bytes, so pump stops right after the
        // announced block and then sends ResourceCancelled: with 300000 bytes of the block unsent
        // and 5 MB left in all, remaining becomes 300000.
        m_current->remaining = m_current->frameLeft;
        pump();
    }
    return true;
}

void PeerSession::pump()
{
    // Writes while less than SendHighWater (256 KiB) is unsent; encryptedBytesWritten calls pump
    // again as the socket drains.
    while (m_state == State::Ready && m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < SendHighWater) {
        if (!m_current && !startNextOutgoing())
            return;
        if (m_current->frameLeft == 0 && m_current->remaining > 0) {
            // Each data frame carries at most BlockBytes, announced in its header before any piece
            // goes out.
            m_current->frameLeft = std::min(m_current->remaining, BlockBytes);
            writeRaw(frameHeader(FrameType::ResourceData, quint32(m_current->frameLeft)));
        }
        if (m_current->frameLeft > 0 && !sendDataPiece())
            return;
        reportProgress();
        // Control frames written in the middle of a frame wait in m_deferredFrames until the
        // frame's last byte is out.
        if (m_current->frameLeft == 0)
            flushDeferredFrames();
        if (m_current->remaining == 0) {
            const quint32 transfer = m_current->transfer;
            // m_current is cleared first, so writeFrame sends ResourceCancelled at once instead of
            // deferring it.
            if (m_current->cancelled) {
                const bool refused = m_current->refused; // already reported
                PayloadWriter writer;
                writer.u32(transfer);
                m_current.reset();
                writeFrame(FrameType::ResourceCancelled, writer.bytes());
                if (!refused)
                    emit transferFinished(transfer, false, tr("cancelled"), {});
                continue;
            }
            // A refused transfer was already reported; any other now waits for the receiver's Ack
            // or refusal.
            if (!m_current->refused)
                m_awaitingAck.push_back(transfer);
            m_current.reset();
        }
    }
}

void PeerSession::reportProgress()
{
    // Emits only when the whole percentage changes: 300000 of 1200000 sent gives 25. An empty
    // stream counts as 100.
    const int percent =
        m_current->size > 0 ? int((m_current->size - m_current->remaining) * 100 / m_current->size) : 100;
    if (percent == m_current->percent || m_current->refused || m_current->cancelled)
        return;
    m_current->percent = percent;
    emit transferProgress(m_current->transfer, m_current->size - m_current->remaining, m_current->size);
}

bool PeerSession::sendDataPiece()
{
    const qint64 count = std::min(m_current->frameLeft, PieceBytes);
    m_piece.resize(count);
    if (m_current->stream->read(m_piece.data(), count) != count) {
        // The frames can no longer match what was announced.
        fail(tr("the stream could not be read to its end"));
        return false;
    }
    writeRaw(m_piece);
    m_current->frameLeft -= count;
    m_current->remaining -= count;
    return true;
}

bool PeerSession::startNextOutgoing()
{
    if (m_queue.empty())
        return false;
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    ResourceBegin begin;
    begin.transfer = m_current->transfer;
    begin.profileText = m_current->profileText;
    begin.description = m_current->description;
    // Equal to size here, since nothing has been sent yet.
    begin.size = quint64(m_current->remaining);
    writeFrame(FrameType::ResourceBegin, begin.encode());
    return true;
}

void PeerSession::writeFrame(FrameType type, QByteArrayView payload)
{
    // Never inside a data frame that is still being written.
    if (m_current && m_current->frameLeft > 0)
        m_deferredFrames.append(frame(type, payload));
    else
        writeRaw(frame(type, payload));
}

void PeerSession::flushDeferredFrames()
{
    if (!m_deferredFrames.isEmpty())
        writeRaw(std::exchange(m_deferredFrames, {}));
}

void PeerSession::writeRaw(QByteArrayView bytes)
{
    m_socket->write(bytes.data(), bytes.size());
}

void PeerSession::onKeepAlive()
{
    // m_sinceLastFrame restarts on every frame or data piece received, Pings included.
    if (m_sinceLastFrame.elapsed() > qint64(SilentKeepAlives) * m_setup.keepAliveMs) {
        fail(tr("the peer fell silent"));
        return;
    }
    writeFrame(FrameType::Ping);
}

void PeerSession::onSocketGone()
{
    if (m_state == State::Finished)
        return;
    // What came before the end may say why (an earlier version's alert).
    if (m_state == State::Pairing && m_socket->bytesAvailable() > 0) {
        onPairingReadyRead();
        if (m_state == State::Finished)
            return;
    }
    // A pre-shared key that differs breaks the handshake on both ends; the
    // side that notices first may only see the other drop the connection.
    m_passwordMismatch = m_state == State::Connecting && m_keysOffered
        && (m_socket->error() == QAbstractSocket::SslHandshakeFailedError
            || m_socket->error() == QAbstractSocket::RemoteHostClosedError);
    // An earlier version's TLS listener drops the offer without a word (its
    // TLS library sends no alert for bytes that are not TLS); so does a
    // listener that turns this address away after failed attempts.
    const bool droppedOffer = m_state == State::Pairing && m_role == Role::Initiator && m_pairing->offerSent()
        && m_pairingInbox.isEmpty() && m_socket->error() == QAbstractSocket::RemoteHostClosedError;
    // The reason is chosen in this order: a password mismatch, a dropped offer, a plain close by
    // the peer, and only then the socket's own error text.
    const QString reason = m_passwordMismatch ? tr("The pairing password does not match on %1").arg(m_peerName)
        : droppedOffer
        ? tr("%1 closed the connection without pairing: it runs an earlier version of the sharing protocol than "
             "this copy (%2), or it turns this address away after failed attempts")
              .arg(m_peerName)
              .arg(ProtocolVersion)
        : m_socket->error() == QAbstractSocket::RemoteHostClosedError || m_socket->errorString().isEmpty()
        ? tr("the connection was closed by the peer")
        : m_socket->errorString();
    // A session that had greeted reports closed; one that had not reports failed.
    if (m_state == State::Ready)
        finish(reason);
    else
        fail(reason);
}

void PeerSession::fail(const QString& reason)
{
    // fail() on a Ready session goes through finish(), so it emits closed, not failed.
    if (m_state == State::Ready)
        finish(reason);
    if (m_state == State::Finished)
        return;
    m_state = State::Finished;
    failTransfers(reason);
    shutDownSocket(false);
    emit failed(reason);
}

void PeerSession::finish(const QString& reason)
{
    if (m_state == State::Finished)
        return;
    m_state = State::Finished;
    failTransfers(reason);
    shutDownSocket(false);
    emit closed(reason);
}

void PeerSession::close(bool sayBye)
{
    if (m_state == State::Finished)
        return;
    const bool greeted = m_state == State::Ready;
    m_state = State::Finished;
    failTransfers(tr("the connection was closed"));
    // close() emits neither closed nor failed; only the transfers are reported, and Bye goes out
    // only after a greeting.
    shutDownSocket(sayBye && greeted);
}

void PeerSession::failTransfers(const QString& reason)
{
    // Incoming and unsettled resources are dropped silently; each outgoing transfer gets one
    // transferFinished, except a current one already refused.
    m_incoming.reset();
    m_unsettled.clear();
    std::vector<quint32> failed(m_awaitingAck.begin(), m_awaitingAck.end());
    if (m_current && !m_current->refused)
        failed.push_back(m_current->transfer);
    for (const Outgoing& queued : m_queue)
        failed.push_back(queued.transfer);
    // Everything is cleared before any signal, so a handler that calls back in finds nothing left
    // to fail a second time.
    m_awaitingAck.clear();
    m_current.reset();
    m_queue.clear();
    for (const quint32 transfer : failed)
        emit transferFinished(transfer, false, reason, {});
}

void PeerSession::shutDownSocket(bool sayBye)
{
    m_handshakeTimer.stop();
    m_keepAliveTimer.stop();
    // Disconnecting first keeps abort() from re-entering onSocketGone through disconnected or
    // errorOccurred.
    m_socket->disconnect(this);
    // Bye is left out in the middle of a data frame, where the peer would read it as data.
    if (sayBye && !(m_current && m_current->frameLeft > 0)) {
        writeFrame(FrameType::Bye);
        m_socket->flush();
    }
    // abort() drops unsent bytes, hence the flush before it.
    m_socket->abort();
}

} // namespace lan
