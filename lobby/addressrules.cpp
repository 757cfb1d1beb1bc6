#include "lobby/addressrules.h"

#include <array>
#include <utility>

namespace lobbyaddress {

QHostAddress plain(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

bool isPublic(const QHostAddress& address) {
    // Networks no one on the internet can reach a table in.
    static const std::array<std::pair<const char*, int>, 14> kNotPublic{{
        {"0.0.0.0", 8},       // this network
        {"10.0.0.0", 8},      // private
        {"100.64.0.0", 10},   // shared, behind a carrier's address translation
        {"127.0.0.0", 8},     // loopback
        {"169.254.0.0", 16},  // link-local
        {"172.16.0.0", 12},   // private
        {"192.168.0.0", 16},  // private
        {"224.0.0.0", 3},     // multicast and reserved
        {"::", 128},          // unspecified
        {"::1", 128},         // loopback
        {"fc00::", 7},        // unique local
        {"fe80::", 10},       // link-local
        {"fec0::", 10},       // the old site-local
        {"ff00::", 8},        // multicast
    }};
    const QHostAddress a = plain(address);
    if (a.isNull()) return false;
    for (const auto& [network, bits] : kNotPublic)
        if (a.isInSubnet(QHostAddress(QString::fromLatin1(network)), bits)) return false;
    return true;
}

QString withPort(const QHostAddress& address, quint16 port) {
    const QHostAddress a = plain(address);
    const QString text =
        a.protocol() == QAbstractSocket::IPv6Protocol ? '[' + a.toString() + ']' : a.toString();
    return text + ':' + QString::number(port);
}

}  // namespace lobbyaddress
