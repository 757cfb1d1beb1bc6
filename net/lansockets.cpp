/*
 * Runs one LanSockets: an IPv4 and an IPv6 UDP socket on the same port, the reading and filtering
 * of what arrives, and the sending to groups, broadcasts or one address. bind opens each family
 * and connects its readyRead to readFrom. When asked to join the groups, it joins at once and then
 * again every kFollowMs through joinNewInterfaces. A single Networks member serves the joins, the
 * group sends and readFrom's check of senders, so they share one cached list of interfaces.
 */
#include "net/lansockets.h"

#include <QUdpSocket>

#include "net/landatagram.h"

namespace lan {

LanSockets::LanSockets(QObject* parent) : QObject(parent) {}

bool LanSockets::bind(quint16 port, bool joinGroups) {
    // Every host and finder on the machine shares the discovery port.
    const auto mode = port ? QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint
                           : QAbstractSocket::DefaultForPlatform;
    auto open = [&](const QHostAddress& any) -> QUdpSocket* {
        auto* s = new QUdpSocket(this);
        // A failed bind leaves that family null while the other may still work, as on a machine
        // without IPv6.
        if (!s->bind(any, port, mode)) {
            delete s;
            return nullptr;
        }
        // The lambda carries the socket, so readFrom reads from the one that raised the event.
        connect(s, &QUdpSocket::readyRead, this, [this, s] { readFrom(s); });
        return s;
    };
    socket4_ = open(QHostAddress::AnyIPv4);
    socket6_ = open(QHostAddress::AnyIPv6);
    // Joining needs at least one bound socket; the timer then keeps looking for interfaces that
    // appear later.
    if (joinGroups && (socket4_ || socket6_)) {
        joinNewInterfaces();
        connect(&follow_, &QTimer::timeout, this, &LanSockets::joinNewInterfaces);
        follow_.start(kFollowMs);
    }
    return socket4_ || socket6_;
}

void LanSockets::joinNewInterfaces() {
    QSet<QString> present;
    for (const QNetworkInterface& i : networks_.multicastInterfaces()) {
        present.insert(i.name());
        bool has4 = false;
        for (const QNetworkAddressEntry& e : i.addressEntries())
            has4 |= e.ip().protocol() == QAbstractSocket::IPv4Protocol;
        // The IPv4 group is joined through an address of the interface, so once it
        // has one; the IPv6 group through the interface itself.
        if (socket4_ && has4 && !joined4_.contains(i.name()) &&
            socket4_->joinMulticastGroup(QHostAddress(kGroup4), i))
            joined4_.insert(i.name());
        if (socket6_ && !joined6_.contains(i.name()) &&
            socket6_->joinMulticastGroup(QHostAddress(kGroup6), i))
            joined6_.insert(i.name());
    }
    // An interface that went away took its memberships with it; one that comes back
    // is joined again.
    joined4_.intersect(present);
    joined6_.intersect(present);
}

quint16 LanSockets::port() const {
    // With port 0 each family gets its own free port, so this reports the IPv4 one when there is
    // one, and 0 when neither socket bound.
    return socket4_ ? socket4_->localPort() : socket6_ ? socket6_->localPort() : 0;
}

void LanSockets::sendToGroups(const QByteArray& datagram) {
    for (const QNetworkInterface& i : networks_.multicastInterfaces()) {
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            const QHostAddress ip = e.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && socket4_) {
                // The group address does not pick an interface, so the outgoing interface is set
                // before each write.
                socket4_->setMulticastInterface(i);
                socket4_->writeDatagram(datagram, QHostAddress(kGroup4), kPort);
                // Where multicast does not pass, the network's broadcast does.
                if (!e.broadcast().isNull())
                    socket4_->writeDatagram(datagram, e.broadcast(), kPort);
            } else if (ip.protocol() == QAbstractSocket::IPv6Protocol && ip.isLinkLocal() &&
                       socket6_) {
                QHostAddress group(kGroup6);
                group.setScopeId(i.name());
                socket6_->setMulticastInterface(i);
                socket6_->writeDatagram(datagram, group, kPort);
            }
        }
    }
}

void LanSockets::sendTo(const QByteArray& datagram, const QHostAddress& to, quint16 port) {
    // The socket is chosen by the destination's family; with no socket of that family nothing is
    // sent.
    QUdpSocket* s = to.protocol() == QAbstractSocket::IPv6Protocol ? socket6_ : socket4_;
    if (s) s->writeDatagram(datagram, to, port);
}

void LanSockets::readFrom(QUdpSocket* socket) {
    // One byte more than kMaxDatagram, so a larger datagram reads as kMaxDatagram + 1 bytes and is
    // counted as too large.
    char buffer[kMaxDatagram + 1];
    for (int n = 0; n < kReadBatch && socket->hasPendingDatagrams(); ++n) {
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 size = socket->readDatagram(buffer, sizeof buffer, &sender, &senderPort);
        // A negative size means the read failed; the rest of this batch is left.
        if (size < 0) break;
        if (size > qint64(kMaxDatagram) || !networks_.attached(sender)) {
            ++refused_;
            continue;
        }
        if (onDatagram) onDatagram(QByteArray(buffer, size), sender, senderPort);
    }
}

}  // namespace lan
