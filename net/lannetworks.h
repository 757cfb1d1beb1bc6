#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <cstdint>

namespace lan {

// The machine's network interfaces as discovery sees them: which senders are on a
// network it is directly attached to, and where to multicast. The list is read
// again at most every two seconds, so a flood of datagrams costs no system query each.
class Networks {
  public:
    static constexpr std::int64_t kRefreshMs = 2000;

    // True when the sender's address lies in one of the up interfaces' networks
    // (its address and netmask), or is link-local on one of them.
    bool attached(const QHostAddress& sender);
    // The up interfaces that can multicast, loopback left out.
    const QList<QNetworkInterface>& multicastInterfaces();

  private:
    void refresh();

    std::int64_t readMs_ = -kRefreshMs;
    QList<QNetworkInterface> up_;
    QList<QNetworkInterface> multicast_;
};

// The address a finder shows for a sender: IPv6 in brackets, with the port.
QString addressWithPort(const QString& address, std::uint16_t port);

std::int64_t nowMs();

// False when the environment says QUIVELO_LAN=off: no host announces and no finder
// asks. The test suite sets it, so that tests outside a network namespace of their
// own send nothing onto the machine's network.
bool enabled();

}  // namespace lan
