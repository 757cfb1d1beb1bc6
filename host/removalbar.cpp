/*
 * Bars are keyed by reach, so one entry covers every address with the same reach. Expiry is
 * checked lazily: bar sweeps lapsed entries before inserting, and covers erases a lapsed entry it
 * finds.
 */
#include "host/removalbar.h"

#include <QHostAddress>

QString RemovalBar::reach(const QString& address) {
    const QHostAddress a(address);
    if (a.isNull()) return address;
    bool ipv4 = false;
    const quint32 four = a.toIPv4Address(&ipv4);  // mapped ones too
    if (ipv4) return (four >> 24) == 127 ? "loopback" : QHostAddress(four).toString();
    if (a.isEqual(QHostAddress::LocalHostIPv6)) return "loopback";
    const Q_IPV6ADDR six = a.toIPv6Address();
    // The first eight bytes as 16 hex digits, followed by "/64".
    return QByteArray(reinterpret_cast<const char*>(six.c), 8).toHex() + "/64";
}

void RemovalBar::bar(const QString& address) {
    // Room for a new entry: first the lapsed ones go, then the oldest.
    barred_.removeIf([](const auto& entry) { return entry.value().hasExpired(); });
    if (barred_.size() >= kMaxBarred) {
        auto oldest = barred_.begin();
        for (auto it = barred_.begin(); it != barred_.end(); ++it)
            if (it.value().deadline() < oldest.value().deadline()) oldest = it;
        barred_.erase(oldest);
    }
    barred_.insert(reach(address), QDeadlineTimer(kBarMs));
}

bool RemovalBar::covers(const QString& address) {
    const auto it = barred_.constFind(reach(address));
    if (it == barred_.cend()) return false;
    if (!it.value().hasExpired()) return true;
    barred_.erase(it);
    return false;
}
