/*
 * Builds a lan::Table snapshot from the server's seats and game state and hands it to
 * LanAnnouncer. The server's onTableChange hook, set by start and cleared by the destructor, only
 * starts a short single-shot timer, and check announces only when the snapshot differs from the
 * last one sent.
 */
#include "host/tableannouncer.h"

#include <QSysInfo>

#include "host/tserver.h"
#include "net/loginname.h"
#include "net/protocol.h"

TableAnnouncer::TableAnnouncer(TServer& server, Naming naming, QObject* parent)
    : QObject(parent), server_(server), lan_(this), naming_(naming) {
    machineName_ = loginname::clean(QSysInfo::machineHostName()).trimmed();
    machineName_ = machineName_.isEmpty() ? "Quivelo host" : "Table on " + machineName_;
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &TableAnnouncer::check);
}

TableAnnouncer::~TableAnnouncer() {
    server_.onTableChange = nullptr;
}

bool TableAnnouncer::start(quint16 discoveryPort) {
    if (!lan_.start(discoveryPort)) return false;
    server_.onTableChange = [this] {
        // The timer is not restarted while active, so every change within 50 ms of the first leads
        // to one check.
        if (!settle_.isActive()) settle_.start();
    };
    last_ = table();
    lan_.announce(last_);
    return true;
}

void TableAnnouncer::check() {
    const lan::Table now = table();
    if (now == last_) return;
    last_ = now;
    lan_.announce(now);
}

lan::Table TableAnnouncer::table() const {
    lan::Table t;
    t.port = server_.listeningPort();
    t.id = lan::ownTableId();
    for (int seat = 1; seat <= TServer::kSeats; ++seat) {
        const tplayer& p = server_.player(seat);
        if (!p.connected || p.name.isEmpty()) continue;
        // Named seats 1 to 4 count as players and 5 to 9 as watchers; a connection that has not
        // logged in counts as neither.
        ++(seat <= TServer::kPlayerSeats ? t.players : t.watchers);
    }
    const tplayer& first = server_.player(1);
    // Before the hosting player's login, too, the table goes by its machine.
    const bool named = naming_ == Naming::BySeatOne && first.connected && !first.name.isEmpty();
    t.name = (named ? first.name : machineName_).toStdString();
    t.playing = server_.gameon();
    t.version = protocol::kVersion;
    return t;
}
