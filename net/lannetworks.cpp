/*
 * Answers which senders sit on a directly attached network and which interfaces to multicast on,
 * from a cached list of the machine's interfaces. attached and multicastInterfaces both call
 * refresh first, which re-reads the system list only once kRefreshMs has passed since the last
 * read. With a clock reading zero or more, readMs_ starting at -kRefreshMs makes the first call
 * read at once.
 */
#include "net/lannetworks.h"

#include <chrono>

namespace lan {

std::int64_t nowMs() {
    using namespace std::chrono;
    // A steady clock, so every "now minus then" in discovery is unaffected by changes to the wall
    // clock.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool enabled() {
    // Only the exact, case-sensitive value off turns discovery off.
    return qEnvironmentVariable("QUIVELO_LAN") != "off";
}

QString addressWithPort(const QString& address, std::uint16_t port) {
    // A colon marks IPv6 text: fe80::1 with port 7 becomes [fe80::1]:7.
    const bool six = address.contains(':');
    return (six ? "[" + address + "]" : address) + ":" + QString::number(port);
}

void Networks::refresh() {
    const std::int64_t now = nowMs();
    if (now - readMs_ < kRefreshMs) return;
    readMs_ = now;
    // Both lists are rebuilt from scratch, so an interface that went down drops out of them.
    up_.clear();
    multicast_.clear();
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (!i.flags().testFlag(QNetworkInterface::IsUp)) continue;
        up_ << i;
        if (i.flags().testFlag(QNetworkInterface::CanMulticast) &&
            !i.flags().testFlag(QNetworkInterface::IsLoopBack))
            multicast_ << i;
    }
}

bool Networks::attached(const QHostAddress& sender) {
    refresh();
    QHostAddress plain = sender;
    plain.setScopeId({});
    // Every IPv6 interface carries a link-local network, so a subnet test would match it anywhere;
    // the scope id decides instead.
    const bool linkLocal =
        sender.protocol() == QAbstractSocket::IPv6Protocol && sender.isLinkLocal();
    for (const QNetworkInterface& i : up_) {
        if (linkLocal) {
            // A link-local sender is attached to the interface it arrived on.
            if (sender.scopeId() == i.name() || sender.scopeId() == QString::number(i.index()))
                return true;
            continue;
        }
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.ip().protocol() == plain.protocol() && e.prefixLength() >= 0 &&
                plain.isInSubnet(e.ip(), e.prefixLength()))
                return true;
    }
    return false;
}

const QList<QNetworkInterface>& Networks::multicastInterfaces() {
    refresh();
    return multicast_;
}

}  // namespace lan
