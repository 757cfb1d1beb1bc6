/*
 * Each accepted socket gets an Owner id and waits in sorting_ until its first bytes, or the sort
 * wait, tell a browser from a lobby client. Browsers become LobbyVisits; clients become Sessions
 * around a LobbyConnection, whose messages pass through handle() into the TableStore. An
 * announcement leads to a reachability check, and a direct table found unreachable may be offered
 * relay credentials, resent on a timer. Reaching a relayed table needs a permit: a ticket sent to
 * its host and settled by the host's answer, a timeout, or the host leaving. perAddress_ counts
 * each connection from accept() until gone().
 */
#include "lobby/lobbyserver.h"

#include <QDateTime>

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
const QString kNotLetIn = QStringLiteral("The table's host did not let you in.");
const QString kNoAnswer =
    QStringLiteral("The table's host did not answer in time to let you in; try again.");
const QString kBusy = QStringLiteral(
    "Too many players are asking to join this table at once; try again in a moment.");
const QString kHostGone = QStringLiteral("The table's host has left.");
const QString kElsewhere = QStringLiteral(
    "The lobby server this table's host is connected to cannot be asked now; try again.");
}  // namespace

LobbyServer::LobbyServer(Options options, std::unique_ptr<TableStore> store)
    : options_(options), store_(store ? std::move(store) : std::make_unique<MemoryTableStore>()) {
    clock_.start();
    QObject::connect(&listener_, &QTcpServer::newConnection, [this] { accept(); });
    QObject::connect(&expiry_, &QTimer::timeout, [this] { store_->expire(now()); });
    expiry_.start(kExpireEveryMs);
    // Another lobby process's player wants in at a relayed table whose host is here.
    store_->onPermitAsked = [this](const QString& code, const QHostAddress& from,
                                   std::function<void(const QString&)> reply) {
        const TableRegistry::Table* t = store_->find(code);
        // A permit asked from another process is answered with kHostGone unless the relayed
        // table's host session is in this process.
        if (!t || !t->relayed || !sessions_.count(t->owner)) {
            reply(kHostGone);
            return;
        }
        askPermit(*t, lobbyaddress::plain(from), std::move(reply));
    };
    if (!options_.relayHost.isEmpty()) {
        relay_ = std::make_unique<RelayPlace>(options_.relayHost, options_.relayPort,
                                              options_.relaySecret);
    }
}

LobbyServer::~LobbyServer() {
    listener_.close();
    // The store's and connections' callbacks are cut, so none reaches into the server while its
    // members are destroyed.
    store_->onPermitAsked = nullptr;
    for (auto& [id, session] : sessions_)
        session.connection->onClosed = nullptr;
    for (auto& [ticket, permit] : permits_)
        permit.limit->disconnect();
}

bool LobbyServer::listen(quint16 port) {
    // The relay's name is resolved once the log is set, and then as it is used.
    if (relay_) {
        relay_->resolve([this](const QList<QHostAddress>& addresses) {
            QStringList names;
            for (const QHostAddress& a : addresses)
                names << a.toString();
            log(addresses.isEmpty()
                    ? QStringLiteral("the relay %1 has no address yet").arg(relay_->host())
                    : QStringLiteral("the relay %1 is at %2").arg(relay_->host(), names.join(' ')));
        });
    }
    return listener_.listen(QHostAddress::Any, port);
}

void LobbyServer::log(const QString& line) const {
    if (onLog) onLog(line);
}

void LobbyServer::accept() {
    // Every pending socket is taken in one pass, since one signal may stand for several.
    while (QTcpSocket* raw = listener_.nextPendingConnection()) {
        std::unique_ptr<QTcpSocket> socket(raw);
        const QHostAddress address = lobbyaddress::plain(socket->peerAddress());
        // A new address starts its count at zero here.
        int& count = perAddress_[address];
        // The 17th connection from one address is aborted before counting, so gone() is never owed
        // for it.
        if (count >= kMaxConnectionsPerAddress) {
            socket->abort();
            continue;
        }
        ++count;
        // The same id follows the connection from sorting into a session or a visit, and keys its
        // per-address release.
        const TableRegistry::Owner id = nextId_++;
        Sorting& s = sorting_[id];
        s.wait = std::make_unique<QTimer>();
        s.wait->setSingleShot(true);
        QObject::connect(s.wait.get(), &QTimer::timeout, [this, id] { sort(id, true); });
        s.wait->start(kSortWaitMs);
        // The wait timer is the context, so this connection dies with the timer once sort()
        // deletes it.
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
    // Only an undecided start waits for more bytes; once the wait is over, a silent or undecided
    // connection is treated as a lobby client.
    if (kind == http::FirstBytes::Undecided && !waitOver) return;
    std::unique_ptr<QTcpSocket> socket = std::move(it->second.socket);
    socket->disconnect(it->second.wait.get());
    // The timer may be the one reporting: it goes on the next pass.
    it->second.wait.release()->deleteLater();
    sorting_.erase(it);
    // A socket no longer connected is only released from its address count.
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
    // The hello goes first, since the lobby's clients wait for it before speaking.
    connection->send(lobbymsg::build(lobbymsg::kHello, {QString::number(lobbymsg::kVersion)}));
    sessions_[id].connection = std::move(connection);
}

void LobbyServer::startVisit(TableRegistry::Owner id, std::unique_ptr<QTcpSocket> socket) {
    const QHostAddress address = lobbyaddress::plain(socket->peerAddress());
    auto visit = std::make_unique<LobbyVisit>(std::move(socket), *store_);
    visit->askPermit = [this, id](const QString& code, const QHostAddress& from,
                                  const LobbyVisit::Answer& answer) {
        const TableRegistry::Table* t = store_->find(code);
        if (!t || !t->relayed) {
            // A missing or direct table gets the empty answer at once, without asking any host.
            answer({});
            return;
        }
        askPermit(*t, lobbyaddress::plain(from), [this, id, answer](const QString& why) {
            // The visit may be done before the host answers; the answer is then dropped.
            if (visits_.count(id)) answer(why);
        });
    };
    // The address is taken now, as the socket belongs to the visit afterwards.
    visit->onDone = [this, id, address] {
        visits_.erase(id);
        gone(id, address);
    };
    visits_[id] = std::move(visit);
}

void LobbyServer::gone(TableRegistry::Owner, const QHostAddress& address) {
    // An address whose count reaches zero is removed, so the hash holds only connected addresses.
    if (--perAddress_[address] <= 0) perAddress_.remove(address);
}

void LobbyServer::closed(TableRegistry::Owner id) {
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    const QHostAddress address = it->second.connection->address();
    if (const TableRegistry::Table* t = store_->tableOf(id))
        log(QStringLiteral("table %1 left (its host's connection closed)").arg(t->code));
    store_->left(id, now());
    // Tickets are gathered first because settle() erases from permits_.
    std::vector<quint64> waiting;
    for (const auto& [ticket, permit] : permits_)
        if (permit.host == id) waiting.push_back(ticket);
    for (const quint64 ticket : waiting)
        settle(ticket, kHostGone);
    // The session is erased only after its permits are settled.
    sessions_.erase(it);
    gone(id, address);
}

void LobbyServer::handle(TableRegistry::Owner id, const QByteArray& message) {
    using namespace lobbymsg;
    LobbyConnection& c = *sessions_.at(id).connection;
    // Every message, even one not understood, counts as the host being heard.
    store_->heard(id, now());
    if (const auto f = read(kAnnounce, message)) {
        announce(id, *f);
    } else if (const auto f = read(kTable, message)) {
        bool okPlayers = false, okWatching = false;
        const int players = (*f)[0].toInt(&okPlayers);
        const int watching = (*f)[1].toInt(&okWatching);
        const QString& state = (*f)[2];
        // Unreadable counts or an unknown state leave the table unchanged, with no reply.
        if (okPlayers && okWatching && (state == "waiting" || state == "playing"))
            store_->update(id, players, watching, state == "playing", now());
    } else if (read(kList, message)) {
        c.send(lobbyanswers::listing(*store_));
    } else if (const auto f = read(kFind, message)) {
        find(id, (*f)[0]);
    } else if (const auto f = read(kRelayed, message)) {
        relayed(id, *f);
    } else if (const auto f = read(kPermitted, message)) {
        permitted(id, (*f)[0], true);
    } else if (const auto f = read(kNotPermitted, message)) {
        permitted(id, (*f)[0], false);
    }
    // Anything else is a message of a later version of the protocol: ignored.
}

void LobbyServer::announce(TableRegistry::Owner id, const QStringList& f) {
    LobbyConnection& c = *sessions_.at(id).connection;
    bool ok = false;
    const uint port = f[0].toUInt(&ok);
    // Accepts ports 1 to 65535 and only the words "public" or "private".
    if (!ok || port == 0 || port > 65535 || (f[1] != "public" && f[1] != "private")) {
        c.refuse(kNotUnderstood);
        return;
    }
    if (!options_.allowPrivate && !lobbyaddress::isPublic(c.address())) {
        c.refuse(kNotPublic.arg(c.address().toString()));
        return;
    }
    // The name is trimmed; the fourth field is passed on as it came.
    const TableRegistry::Announcement a{quint16(port), f[1] == "private", f[2].trimmed(), f[3]};
    // The store may answer later, after this session has gone; announced() checks for that.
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
    // An outcome other than TooMany may still leave this session with no table.
    if (!store_->tableOf(id)) return;
    LobbyConnection& c = *it->second.connection;
    const TableRegistry::Table& t = *store_->tableOf(id);
    if (outcome == TableRegistry::Outcome::Listed) {
        // The code and secret go to the host only when the table is newly listed.
        c.send(lobbymsg::build(lobbymsg::kCode, {t.code, t.secret}));
        log(QStringLiteral("table %1 \"%2\" announced from %3 (%4)")
                .arg(t.code, t.name, lobbyaddress::withPort(t.address, t.port),
                     t.isPrivate ? "private" : "public"));
    }
    // Every changed announcement checks again, and a new check replaces any one still running.
    if (outcome != TableRegistry::Outcome::Unchanged) checkReachable(id);
}

void LobbyServer::checkReachable(TableRegistry::Owner id) {
    const TableRegistry::Table& t = *store_->tableOf(id);
    sessions_.at(id).check = std::make_unique<ReachabilityCheck>(
        t.joinAddress(), t.joinPort(), [this, id](bool reachable) { checked(id, reachable); },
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
    const QString where = lobbyaddress::withPort(t->joinAddress(), t->joinPort());
    it->second.connection->send(
        lobbymsg::build(reachable ? lobbymsg::kReachable : lobbymsg::kUnreachable, {where}));
    log(QStringLiteral("table %1 at %2 is %3%4")
            .arg(t->code, where, reachable ? "reachable" : "unreachable",
                 t->relayed ? " through the relay" : ""));
    // A relayed table is never offered the relay again; a direct table found reachable drops its
    // renewal timer.
    if (t->relayed) return;
    if (!reachable && relay_)
        offerRelay(id);
    else if (reachable)
        it->second.renew.reset();
}

void LobbyServer::offerRelay(TableRegistry::Owner id) {
    Session& s = sessions_.at(id);
    // The renewal timer is made once, repeats, and is restarted on each offer.
    if (!s.renew) {
        s.renew = std::make_unique<QTimer>();
        QObject::connect(s.renew.get(), &QTimer::timeout, [this, id] { sendRelay(id); });
    }
    s.renew->start(options_.relayRenewMs);
    // Until the relay's name has resolved, the credentials are sent from the resolve callback.
    if (relay_->resolved())
        sendRelay(id);
    else
        relay_->resolve([this, id](const QList<QHostAddress>&) { sendRelay(id); });
}

void LobbyServer::sendRelay(TableRegistry::Owner id) {
    const auto it = sessions_.find(id);
    const TableRegistry::Table* t = store_->tableOf(id);
    // The timer or resolve callback may fire after the host left or its table went.
    if (it == sessions_.end() || !t || !relay_->resolved()) return;
    const relaycredentials::Credentials c =
        relay_->credentials(t->code, QDateTime::currentSecsSinceEpoch());
    it->second.connection->send(
        lobbymsg::build(lobbymsg::kRelay, {relay_->host(), QString::number(relay_->port()),
                                           relay_->checkFrom().toString(), c.user, c.password}));
    log(QStringLiteral("table %1 offered the relay until %2")
            .arg(t->code, QDateTime::fromSecsSinceEpoch(c.expiry).toUTC().toString(Qt::ISODate)));
}

void LobbyServer::relayed(TableRegistry::Owner id, const QStringList& f) {
    Session& s = sessions_.at(id);
    const TableRegistry::Table* t = store_->tableOf(id);
    if (!t) return;
    // Each LOBBY_relayed raises the counter, so a relay confirmation for an earlier message is
    // dropped below.
    const quint64 ask = ++s.relayedAsk;
    // Two empty fields return the table to its own address, but only when it is now relayed.
    if (f[0].isEmpty() && f[1].isEmpty()) {
        // Back to the table's own address.
        if (!t->relayed) return;
        store_->setRelay(id, {}, 0);
        checkReachable(id);
        return;
    }
    bool ok = false;
    const QHostAddress address(f[0]);
    const uint port = f[1].toUInt(&ok);
    // The address as logged and sent back; input that does not parse is clipped to 64 and 8
    // characters.
    const QString where = address.isNull() || !ok
                              ? f[0].left(64) + ':' + f[1].left(8)
                              : lobbyaddress::withPort(lobbyaddress::plain(address), quint16(port));
    const auto refuse = [this, id, where] {
        const TableRegistry::Table* t = store_->tableOf(id);
        log(QStringLiteral("table %1 said it is at %2, no address of the relay it may take")
                .arg(t ? t->code : QString(), where));
        sessions_.at(id).connection->send(lobbymsg::build(lobbymsg::kUnreachable, {where}));
    };
    // Input that cannot name a relay is refused without asking the relay.
    if (!relay_ || address.isNull() || !ok || port == 0 || port > 65535) {
        refuse();
        return;
    }
    relay_->confirm(address, [this, id, ask, address, port, refuse](bool isRelay) {
        const auto it = sessions_.find(id);
        if (it == sessions_.end() || it->second.relayedAsk != ask || !store_->tableOf(id)) return;
        // Another table's allocation is not this one's to list.
        if (!isRelay || store_->relayTaken(lobbyaddress::plain(address), quint16(port), id)) {
            refuse();
            return;
        }
        store_->setRelay(id, lobbyaddress::plain(address), quint16(port));
        checkReachable(id);
    });
}

void LobbyServer::find(TableRegistry::Owner id, const QString& code) {
    using namespace lobbymsg;
    Session& s = sessions_.at(id);
    const TableRegistry::Table* t = store_->find(code);
    if (!t) {
        // The unknown code is echoed, clipped to twice the length of a code.
        s.connection->send(build(kUnknown, {code.left(tablecodes::kLength * 2)}));
        return;
    }
    // A direct table's entry goes back at once; only relayed ones need a permit.
    if (!t->relayed) {
        s.connection->send(lobbyanswers::entry(*t));
        return;
    }
    const QString found = t->code;
    // With the limit at 1, a second relayed look-up while one waits is answered kDenied with
    // kBusy.
    if (s.asking >= kMaxPermitsPerPlayer) {
        s.connection->send(build(kDenied, {found, kBusy}));
        return;
    }
    ++s.asking;
    askPermit(*t, s.connection->address(), [this, id, found](const QString& why) {
        const auto it = sessions_.find(id);
        if (it == sessions_.end()) return;
        --it->second.asking;
        // When let in, the table is looked up again, since it may have left during the wait; then
        // the player gets kUnknown.
        const TableRegistry::Table* now = why.isEmpty() ? store_->find(found) : nullptr;
        it->second.connection->send(now             ? lobbyanswers::entry(*now)
                                    : why.isEmpty() ? build(kUnknown, {found})
                                                    : build(kDenied, {found, why}));
    });
}

void LobbyServer::askPermit(const TableRegistry::Table& t, const QHostAddress& from,
                            PermitAnswer answer) {
    const auto host = sessions_.find(t.owner);
    // Another lobby process holds the host's connection: only it can ask.
    if (host == sessions_.end()) {
        const auto relayed = [answer](const std::optional<QString>& why) {
            answer(why.value_or(kNoAnswer));
        };
        if (!store_->askElsewhere(t, from, relayed)) answer(kElsewhere);
        return;
    }
    int waiting = 0;
    // Counts this host's pending permits; the 14th at once is refused with kBusy.
    for (const auto& [ticket, permit] : permits_)
        waiting += permit.host == t.owner;
    if (waiting >= kMaxPermitsPerTable) {
        answer(kBusy);
        return;
    }
    // Tickets start at 1 and only grow, so an old ticket never names a new permit.
    const quint64 ticket = nextTicket_++;
    Permit& p = permits_[ticket];
    p.host = t.owner;
    p.answer = std::move(answer);
    p.limit = std::make_unique<QTimer>();
    p.limit->setSingleShot(true);
    QObject::connect(p.limit.get(), &QTimer::timeout,
                     [this, ticket] { settle(ticket, kNoAnswer); });
    p.limit->start(options_.permitWaitMs);
    // The host receives the ticket and the player's address, and answers with LOBBY_permitted or
    // LOBBY_notpermitted.
    host->second.connection->send(
        lobbymsg::build(lobbymsg::kPermit, {QString::number(ticket), from.toString()}));
}

void LobbyServer::permitted(TableRegistry::Owner id, const QString& ticket, bool letIn) {
    bool ok = false;
    const quint64 n = ticket.toULongLong(&ok);
    // A ticket that is not a number is treated as unknown.
    const auto it = ok ? permits_.find(n) : permits_.end();
    // A host answers for its own table only.
    if (it == permits_.end() || it->second.host != id) return;
    settle(n, letIn ? QString() : kNotLetIn);
}

void LobbyServer::settle(quint64 ticket, const QString& why) {
    const auto it = permits_.find(ticket);
    if (it == permits_.end()) return;
    // The answer is moved out and the permit erased before it runs, so a reply that re-enters the
    // server sees the permit already gone.
    const PermitAnswer answer = std::move(it->second.answer);
    // Stopped and disconnected, the timer cannot settle this ticket a second time.
    it->second.limit->stop();
    it->second.limit->disconnect();
    // The timer may be the one reporting: it goes on the next pass.
    it->second.limit.release()->deleteLater();
    permits_.erase(it);
    answer(why);
}
