#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>

#include "net/lannetworks.h"

class QUdpSocket;

namespace lan {

// A pair of UDP sockets, IPv4 and (where the machine has it) IPv6, on one port:
// the discovery port, shared with every other host and finder on the machine and
// joined to the groups, or any free port for a finder's questions. Only datagrams
// from senders on a directly attached network, of at most kMaxDatagram bytes,
// reach `onDatagram`. The groups are joined on the interfaces as they come, looked
// at every few seconds: a network card that gets its address after the program
// started, or a cable plugged in later, is joined too.
class LanSockets : public QObject {
    Q_OBJECT
  public:
    // How many datagrams one read event handles; the socket raises the event again
    // while more wait, so a flood shares the event loop with everything else.
    static constexpr int kReadBatch = 64;
    static constexpr int kFollowMs = 5000;

    explicit LanSockets(QObject* parent = nullptr);

    // False when neither family could bind.
    bool bind(quint16 port, bool joinGroups);
    quint16 port() const;

    // To both groups on every multicast interface, and to every IPv4 broadcast address.
    void sendToGroups(const QByteArray& datagram);
    void sendTo(const QByteArray& datagram, const QHostAddress& to, quint16 port);

    std::function<void(const QByteArray&, const QHostAddress&, quint16)> onDatagram;
    // Datagrams dropped before `onDatagram`: too large, or from a network not attached.
    int refused() const { return refused_; }

  private:
    void readFrom(QUdpSocket* socket);
    void joinNewInterfaces();

    Networks networks_;
    QUdpSocket* socket4_ = nullptr;
    QUdpSocket* socket6_ = nullptr;
    int refused_ = 0;
    // The interfaces (by name) each family's group is joined on.
    QSet<QString> joined4_, joined6_;
    QTimer follow_;
};

}  // namespace lan
