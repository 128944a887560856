#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

namespace lan {

// The family's pairing password until the user sets another one in the
// options; every copy starts with the same value so that they pair at once.
inline const QString DefaultPairingPassword = QStringLiteral("4826");

// The name under which the family's managers recognise each other.
inline const QString FamilyManagerText = QStringLiteral("Slidora");

constexpr quint16 DefaultAnnouncePort = 41730; // UDP: discovery questions and answers
constexpr quint16 DefaultListenPort = 41731;   // TCP: paired connections

// Where a discovery question is sent.
struct AnnounceTarget {
    QHostAddress address;
    quint16 port = 0;
};

// Everything a manager needs to know before it is enabled. Ports of 0 pick a
// free port (tests run several peers on one machine that way).
struct LanSettings {
    QString password = DefaultPairingPassword;

    // Whether this manager answers discovery and accepts pairings. A manager
    // that only sends (the command line's send and discover) turns it off so
    // that it occupies no well-known port.
    bool acceptIncoming = true;
    QHostAddress listenAddress = QHostAddress::AnyIPv4;
    quint16 listenPort = DefaultListenPort;
    QHostAddress announceAddress = QHostAddress::AnyIPv4;
    quint16 announcePort = DefaultAnnouncePort;

    // Empty: the broadcast address of every IPv4 network adapter, on
    // announcePort.
    QList<AnnounceTarget> announceTargets;

    int discoveryTimeoutMs = 3000;
    int handshakeTimeoutMs = 10000; // TCP connect, TLS handshake and greeting
    int keepAliveMs = 5000;         // a silent peer is dropped after three of these

    // Received streams are written here while they arrive; empty: the
    // system's temporary folder.
    QString receiveFolder;

    // Slowing down password guessing: a remote address may fail the
    // handshake this many times freely, then has to wait, doubling the wait
    // with every further failure up to the maximum.
    int freeFailedAttempts = 5;
    int firstPenaltyMs = 1000;
    int maxPenaltyMs = 60000;
    int maxPendingHandshakes = 16;
};

} // namespace lan
