#include "lobby/lobbyserver.h"

#include "lobby/addressrules.h"
#include "lobby/lobbyanswers.h"
#include "lobby/memorytablestore.h"
#include "lobby/tablecodes.h"
#include "net/firstbytes.h"
#include "net/lobbymessages.h"
#include "net/requesthead.h"

namespace {
const QString kTooMany = QStringLiteral("The lobby lists at most 8 tables from one address.");
const QString kNotPublic = QStringLiteral(
    "The lobby lists only tables on the internet: %1 is a private, loopback, link-local "
    "or shared address that friends elsewhere cannot reach.");
const QString kNotUnderstood =
    QStringLiteral("The lobby did not understand this table's announcement.");
}  // namespace

LobbyServer::LobbyServer(Options options, std::unique_ptr<TableStore> store)
    : options_(options), store_(store ? std::move(store) : std::make_unique<MemoryTableStore>()) {
    clock_.start();
    QObject::connect(&listener_, &QTcpServer::newConnection, [this] { accept(); });
    QObject::connect(&expiry_, &QTimer::timeout, [this] { store_->expire(now()); });
    expiry_.start(kExpireEveryMs);
}

LobbyServer::~LobbyServer() {
    listener_.close();
    for (auto& [id, session] : sessions_)
        session.connection->onClosed = nullptr;
}

bool LobbyServer::listen(quint16 port) {
    return listener_.listen(QHostAddress::Any, port);
}

void LobbyServer::log(const QString& line) const {
    if (onLog) onLog(line);
}

void LobbyServer::accept() {
    while (QTcpSocket* raw = listener_.nextPendingConnection()) {
        std::unique_ptr<QTcpSocket> socket(raw);
        const QHostAddress address = lobbyaddress::plain(socket->peerAddress());
        int& count = perAddress_[address];
        if (count >= kMaxConnectionsPerAddress) {
            socket->abort();
            continue;
        }
        ++count;
        const TableRegistry::Owner id = nextId_++;
        Sorting& s = sorting_[id];
        s.wait = std::make_unique<QTimer>();
        s.wait->setSingleShot(true);
        QObject::connect(s.wait.get(), &QTimer::timeout, [this, id] { sort(id, true); });
        s.wait->start(kSortWaitMs);
        QObject::connect(socket.get(), &QTcpSocket::readyRead, s.wait.get(),
                         [this, id] { sort(id, false); });
        s.socket = std::move(socket);
    }
}

void LobbyServer::sort(TableRegistry::Owner id, bool waitOver) {
    const auto it = sorting_.find(id);
    if (it == sorting_.end()) return;
    const http::FirstBytes kind =
        http::sortFirstBytes(it->second.socket->peek(http::kMaxMethod + 1));
    if (kind == http::FirstBytes::Undecided && !waitOver) return;
    std::unique_ptr<QTcpSocket> socket = std::move(it->second.socket);
    socket->disconnect(it->second.wait.get());
    // The timer may be the one reporting: it goes on the next pass.
    it->second.wait.release()->deleteLater();
    sorting_.erase(it);
    if (socket->state() != QAbstractSocket::ConnectedState)
        gone(id, lobbyaddress::plain(socket->peerAddress()));  // left before it spoke
    else if (kind == http::FirstBytes::Web)
        startVisit(id, std::move(socket));
    else
        startSession(id, std::move(socket));
}

void LobbyServer::startSession(TableRegistry::Owner id, std::unique_ptr<QTcpSocket> socket) {
    auto connection = std::make_unique<LobbyConnection>(std::move(socket), options_.idleMs);
    connection->onMessage = [this, id](const QByteArray& m) { handle(id, m); };
    connection->onClosed = [this, id] { closed(id); };
    connection->send(lobbymsg::build(lobbymsg::kHello, {QString::number(lobbymsg::kVersion)}));
    sessions_[id].connection = std::move(connection);
}

void LobbyServer::startVisit(TableRegistry::Owner id, std::unique_ptr<QTcpSocket> socket) {
    const QHostAddress address = lobbyaddress::plain(socket->peerAddress());
    auto visit = std::make_unique<LobbyVisit>(std::move(socket), *store_);
    visit->onDone = [this, id, address] {
        visits_.erase(id);
        gone(id, address);
    };
    visits_[id] = std::move(visit);
}

void LobbyServer::gone(TableRegistry::Owner, const QHostAddress& address) {
    if (--perAddress_[address] <= 0) perAddress_.remove(address);
}

void LobbyServer::closed(TableRegistry::Owner id) {
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    const QHostAddress address = it->second.connection->address();
    if (const TableRegistry::Table* t = store_->tableOf(id))
        log(QStringLiteral("table %1 left (its host's connection closed)").arg(t->code));
    store_->left(id, now());
    sessions_.erase(it);
    gone(id, address);
}

void LobbyServer::handle(TableRegistry::Owner id, const QByteArray& message) {
    using namespace lobbymsg;
    LobbyConnection& c = *sessions_.at(id).connection;
    store_->heard(id, now());
    if (const auto f = read(kAnnounce, message)) {
        announce(id, *f);
    } else if (const auto f = read(kTable, message)) {
        bool okPlayers = false, okWatching = false;
        const int players = (*f)[0].toInt(&okPlayers);
        const int watching = (*f)[1].toInt(&okWatching);
        const QString& state = (*f)[2];
        if (okPlayers && okWatching && (state == "waiting" || state == "playing"))
            store_->update(id, players, watching, state == "playing", now());
    } else if (read(kList, message)) {
        c.send(lobbyanswers::listing(*store_));
    } else if (const auto f = read(kFind, message)) {
        const TableRegistry::Table* t = store_->find((*f)[0]);
        c.send(t ? lobbyanswers::entry(*t)
                 : build(kUnknown, {(*f)[0].left(tablecodes::kLength * 2)}));
    }
    // Anything else is a message of a later version of the protocol: ignored.
}

void LobbyServer::announce(TableRegistry::Owner id, const QStringList& f) {
    LobbyConnection& c = *sessions_.at(id).connection;
    bool ok = false;
    const uint port = f[0].toUInt(&ok);
    if (!ok || port == 0 || port > 65535 || (f[1] != "public" && f[1] != "private")) {
        c.refuse(kNotUnderstood);
        return;
    }
    if (!options_.allowPrivate && !lobbyaddress::isPublic(c.address())) {
        c.refuse(kNotPublic.arg(c.address().toString()));
        return;
    }
    const TableRegistry::Announcement a{quint16(port), f[1] == "private", f[2].trimmed(), f[3]};
    store_->announce(id, c.address(), a, now(),
                     [this, id](TableRegistry::Outcome outcome) { announced(id, outcome); });
}

void LobbyServer::announced(TableRegistry::Owner id, TableRegistry::Outcome outcome) {
    // A shared list may answer after the host has gone.
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    if (outcome == TableRegistry::Outcome::TooMany) {
        it->second.connection->refuse(kTooMany);
        return;
    }
    if (!store_->tableOf(id)) return;
    LobbyConnection& c = *it->second.connection;
    const TableRegistry::Table& t = *store_->tableOf(id);
    if (outcome == TableRegistry::Outcome::Listed) {
        c.send(lobbymsg::build(lobbymsg::kCode, {t.code, t.secret}));
        log(QStringLiteral("table %1 \"%2\" announced from %3 (%4)")
                .arg(t.code, t.name, lobbyaddress::withPort(t.address, t.port),
                     t.isPrivate ? "private" : "public"));
    }
    if (outcome != TableRegistry::Outcome::Unchanged) checkReachable(id);
}

void LobbyServer::checkReachable(TableRegistry::Owner id) {
    const TableRegistry::Table& t = *store_->tableOf(id);
    sessions_.at(id).check = std::make_unique<ReachabilityCheck>(
        t.address, t.port, [this, id](bool reachable) { checked(id, reachable); },
        options_.checkTimeoutMs);
}

void LobbyServer::checked(TableRegistry::Owner id, bool reachable) {
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    // The check ends here; deleting it from its own report is allowed.
    const std::unique_ptr<ReachabilityCheck> done = std::move(it->second.check);
    store_->setReachable(id, reachable);
    const TableRegistry::Table* t = store_->tableOf(id);
    if (!t) return;
    const QString where = lobbyaddress::withPort(t->address, t->port);
    it->second.connection->send(
        lobbymsg::build(reachable ? lobbymsg::kReachable : lobbymsg::kUnreachable, {where}));
    log(QStringLiteral("table %1 at %2 is %3")
            .arg(t->code, where, reachable ? "reachable" : "unreachable"));
}
