/*
 * Holds the relay's name, its last resolved addresses and the shared secret. resolve queues
 * callbacks and runs at most one lookup at a time. resolved stores plain addresses and calls every
 * waiter. confirm reuses the stored answer for kFreshMs after a lookup ends and looks again
 * otherwise. checkFrom finds the lobby's own source address toward the relay.
 */
#include "lobby/relayplace.h"

#include <QHostInfo>
#include <QUdpSocket>

#include "lobby/addressrules.h"

RelayPlace::RelayPlace(const QString& host, quint16 port, const QByteArray& secret)
    : host_(host), port_(port), secret_(secret) {}

RelayPlace::~RelayPlace() = default;

void RelayPlace::resolve(const std::function<void(const QList<QHostAddress>&)>& done) {
    if (done) {
        // Past kMaxWaiting queued callers, a new one gets the current addresses at once instead of
        // waiting.
        if (int(waiting_.size()) >= kMaxWaiting) {
            done(addresses_);
            return;
        }
        waiting_.push_back(done);
    }
    // A lookup already running will answer this caller too.
    if (looking_) return;
    looking_ = true;
    const QHostAddress literal(host_);
    // A literal address needs no resolver, so its waiters are called before resolve returns.
    if (!literal.isNull()) {
        resolved({literal});
        return;
    }
    // context_ ties the callback to this object, so it is not run once the place is destroyed.
    QHostInfo::lookupHost(host_, &context_, [this](const QHostInfo& info) {
        resolved(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>{});
    });
}

void RelayPlace::resolved(const QList<QHostAddress>& found) {
    looking_ = false;
    sinceLookup_.start();
    QList<QHostAddress> plain;
    for (const QHostAddress& a : found)
        plain << lobbyaddress::plain(a);
    // A resolver that fails now says nothing of the relay: the last answer stands.
    if (!plain.isEmpty()) addresses_ = plain;
    // Waiters are taken out before any is called, so a callback that calls resolve again queues
    // for a new lookup instead of joining this list.
    const auto waiting = std::exchange(waiting_, {});
    for (const auto& done : waiting)
        done(addresses_);
}

void RelayPlace::confirm(const QHostAddress& address, const std::function<void(bool)>& done) {
    const QHostAddress a = lobbyaddress::plain(address);
    const auto answer = [a, done](const QList<QHostAddress>& addresses) {
        // A null address is never taken as the relay's.
        done(!a.isNull() && addresses.contains(a));
    };
    // sinceLookup_ starts only when a lookup ends, so before the first one it is invalid and
    // confirm resolves.
    if (sinceLookup_.isValid() && sinceLookup_.elapsed() < kFreshMs)
        answer(addresses_);
    else
        resolve(answer);
}

QHostAddress RelayPlace::checkFrom() const {
    if (addresses_.isEmpty()) return {};
    QHostAddress to = addresses_.first();
    for (const QHostAddress& a : addresses_) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            to = a;  // relays hand out IPv4 addresses most of all
            break;
        }
    }
    // A connected datagram socket sends nothing but learns the route's own address.
    QUdpSocket probe;
    probe.connectToHost(to, port_);
    return probe.state() == QAbstractSocket::ConnectedState
               ? lobbyaddress::plain(probe.localAddress())
               : QHostAddress();
}

relaycredentials::Credentials RelayPlace::credentials(const QString& code, qint64 nowSecs) const {
    return relaycredentials::make(secret_, code, nowSecs);
}
