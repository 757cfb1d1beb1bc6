/*
 * Publishes the host's table to the lobby through an announcer. start chains onto the server's
 * onTableChange, so each change recounts the seats, and announce either starts the announcer or
 * updates its port. While a port forward is still being asked for, announce waits for the reported
 * signal or the single-shot router timer; the first starts the announcer, and a later report
 * updates the port. The destructor puts back the earlier onTableChange.
 */
#include "host/lobbylisting.h"

#include <QSysInfo>

#include "host/tserver.h"
#include "net/loginname.h"
#include "net/portforward.h"

LobbyListing::LobbyListing(TServer& server, PortForward* forward, const QString& lobbyHost,
                           quint16 lobbyPort, bool isPublic, const QString& name, QObject* parent)
    : QObject(parent),
      server_(server),
      forward_(forward),
      announcer_(lobbyHost, lobbyPort, isPublic, name) {
    routerWait_.setSingleShot(true);
    connect(&routerWait_, &QTimer::timeout, this, &LobbyListing::announce);
}

LobbyListing::~LobbyListing() {
    server_.onTableChange = chained_;
}

QString LobbyListing::machineTableName() {
    const QString machine = loginname::clean(QSysInfo::machineHostName()).trimmed();
    // A host name that cleans to nothing falls back to a fixed table name.
    return machine.isEmpty() ? "Quivelo host" : "Table on " + machine;
}

void LobbyListing::start() {
    // The local network's announcer may watch the table too: both hear each change.
    chained_ = server_.onTableChange;
    server_.onTableChange = [this] {
        if (chained_) chained_();
        announcer_.setTable(table());
    };
    announcer_.setTable(table());
    // With no forward, or one no longer asking, the port is already known.
    if (!forward_ || forward_->state() != PortForward::State::Asking) {
        announce();
        return;
    }
    connect(forward_, &PortForward::reported, this, &LobbyListing::announce);
    routerWait_.start(kRouterWaitMs);
}

void LobbyListing::announce() {
    routerWait_.stop();
    if (!started_) {
        started_ = true;
        announcer_.start(port());
    } else {
        announcer_.setPort(port());
    }
}

quint16 LobbyListing::port() const {
    // An open forward that reports outside port 0 still announces the server's listening port.
    if (forward_ && forward_->state() == PortForward::State::Open &&
        forward_->forwarding().outsidePort != 0)
        return forward_->forwarding().outsidePort;
    return server_.listeningPort();
}

LobbyAnnouncer::Table LobbyListing::table() const {
    LobbyAnnouncer::Table t;
    for (int seat = 1; seat <= TServer::kSeats; ++seat) {
        const tplayer& p = server_.player(seat);
        if (!p.connected || p.name.isEmpty()) continue;
        // Seats past kPlayerSeats count as watching; seats that are unconnected or have no name
        // count as neither.
        ++(seat <= TServer::kPlayerSeats ? t.players : t.watching);
    }
    t.playing = server_.gameon();
    return t;
}
