#include "host/tableannouncer.h"

#include <QSysInfo>

#include "host/tserver.h"
#include "net/loginname.h"
#include "net/protocol.h"

TableAnnouncer::TableAnnouncer(TServer& server, QObject* parent)
    : QObject(parent), server_(server), lan_(this) {
    // A host without a seat 1 (quivelo-host) goes by its machine's name.
    fallbackName_ = loginname::clean(QSysInfo::machineHostName()).trimmed();
    if (fallbackName_.isEmpty()) fallbackName_ = "Quivelo host";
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
        if (!settle_.isActive()) settle_.start();
    };
    last_ = tableOf(server_, fallbackName_);
    lan_.announce(last_);
    return true;
}

void TableAnnouncer::check() {
    const lan::Table now = tableOf(server_, fallbackName_);
    if (now == last_) return;
    last_ = now;
    lan_.announce(now);
}

lan::Table TableAnnouncer::tableOf(const TServer& server, const QString& fallbackName) {
    lan::Table t;
    t.port = server.listeningPort();
    for (int seat = 1; seat <= TServer::kSeats; ++seat) {
        const tplayer& p = server.player(seat);
        if (!p.connected || p.name.isEmpty()) continue;
        ++(seat <= TServer::kPlayerSeats ? t.players : t.watchers);
    }
    const tplayer& first = server.player(1);
    const bool named = first.connected && !first.name.isEmpty();
    t.name = (named ? first.name : fallbackName).toStdString();
    t.playing = server.gameon();
    t.version = protocol::kVersion;
    return t;
}
