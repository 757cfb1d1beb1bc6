/*
 * Owns at most one TurnRelay at a time, built by start and destroyed by stop, and passes its
 * signals on. Each peer connection the relay hands over through onPeer becomes a TSock owned by
 * the server and goes to the server's accept hook, or is adopted as a SockConnection. The
 * permitted list outlives each relay, so a new allocation permits the same players again.
 */
#include "host/relayseating.h"

#include <algorithm>

#include "host/sockconnection.h"
#include "host/tserver.h"
#include "net/tsock.h"

RelaySeating::RelaySeating(TServer& server, QObject* parent) : QObject(parent), server_(server) {}

RelaySeating::~RelaySeating() {
    stop();
}

void RelaySeating::start(const QString& host, quint16 port, const QString& user,
                         const QString& password) {
    stop();
    relay_ = new TurnRelay(host, port, user, password, this);
    relay_->onPeer = [this](int fd, const QHostAddress& peer, quint16) { seat(fd, peer); };
    connect(relay_, &TurnRelay::allocated, this, &RelaySeating::allocated);
    connect(relay_, &TurnRelay::reported, this, &RelaySeating::reported);
    connect(relay_, &TurnRelay::permissionAnswered, this, &RelaySeating::permissionAnswered);
    connect(relay_, &TurnRelay::lost, this, [this, relay = relay_.data()](const QString& why) {
        // A lost relay may still be inside its own socket's signal.
        relay->deleteLater();
        relay_ = nullptr;
        emit lost(why);
    });
    // Done before start, so the new allocation carries these permissions from the outset.
    for (const QHostAddress& p : permitted_)
        relay_->permit(p);
    relay_->start();
}

void RelaySeating::stop() {
    delete relay_.data();
    relay_ = nullptr;
}

void RelaySeating::permit(const QHostAddress& player) {
    permitted_.erase(std::remove(permitted_.begin(), permitted_.end(), player), permitted_.end());
    // At the cap the oldest entry goes; an address permitted again was removed just above, so it
    // comes back as the newest.
    if (int(permitted_.size()) >= TurnRelay::kMaxPermissions) permitted_.erase(permitted_.begin());
    permitted_.push_back(player);
    if (relay_) relay_->permit(player);
}

void RelaySeating::seat(int fd, const QHostAddress& peer) {
    auto* sock = new TSock(&server_);
    sock->adoptHandle(fd);
    // Written as the listener writes an accepted peer's address.
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    const QString address = isV4 ? QHostAddress(v4).toString() : peer.toString();
    if (server_.onAccepted) {
        server_.onAccepted(sock, address);
    } else {
        server_.adopt(new SockConnection(sock, address));
    }
}
