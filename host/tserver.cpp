#include "host/tserver.h"

#include <QRandomGenerator>
#include <QTimer>
#include <chrono>
#include <utility>

#include "host/seatrules.h"
#include "host/sockconnection.h"
#include "net/protocol.h"
#include "net/tsock.h"
#include "net/wiretext.h"

using protocol::Fields;
using protocol::Msg;

namespace {

bool inRange(int value, int low, int high) {
    return value >= low && value <= high;
}

qint64 nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TServer::TServer(QObject* parent)
    : QObject(parent),
      receivedlist(kQueueTickMs,
                   [this](FairQueue::Key from, const QByteArray& m) { socktimerTimer(from, m); }),
      turns(players, {[this](int seat, const QByteArray& m) { sendTo(seat, m); },
                      [this](const QByteArray& m) { sendToAll(m); },
                      [this](const QString& text) { log(text); }}) {
    setObjectName("server");
    for (int seat = 1; seat <= kPlayerSeats; ++seat)
        players[seat].partner = rules::partnerOf(seat);

    Sock1 = new TSock(this);
    Sock1->setObjectName("Sock1");
    Sock1->setPortName("7775");
    Sock1->OnAccept = [this](TSock* listener) { Sock1Accept(listener); };
    loginwatch.setSingleShot(true);
    connect(&loginwatch, &QTimer::timeout, this, &TServer::loginwatchTimer);
}

TServer::~TServer() {
    // The connections go down with the host: each player reads why, and the host
    // has nobody left to tell about the others.
    const QByteArray closing = protocol::build(Msg::goodbye, {QString("closed")});
    for (tplayer& p : players) {
        if (!p.sock) continue;
        p.sock->onClosed = nullptr;
        p.sock->onError = nullptr;
        if (p.connected) p.sock->sendAndClose(closing);
    }
}

void TServer::log(const QString& text) const {
    if (onLog) onLog(text);
}

void TServer::startListening(std::uint16_t port) {
    Sock1->setPortName(QString::number(port));
    Sock1->setListen(true);
}

std::uint16_t TServer::listeningPort() const {
    return Sock1->localPort();
}

void TServer::setKeepAlive(int idleS, int intervalS, int probes) {
    keepAlive_ = {idleS, intervalS, probes};
}

// ---- connections ----------------------------------------------------------------

void TServer::Sock1Accept(TSock* listener) {
    TSock* sock = nullptr;
    if (!listener->Accept(sock)) return;  // nothing was seated for it
    sock->setParent(this);
    if (onAccepted)
        onAccepted(sock, listener->peerAddress());
    else
        adopt(new SockConnection(sock, listener->peerAddress()));
}

void TServer::adopt(Connection* sock) {
    sock->setParent(this);
    const QString& address = sock->peerAddress();
    const int seat =
        seatrules::chooseSeat(players, sockcount_, [this](int s) { return rejoin.held(s); });
    if (seat == 0) {
        log(QString("refused a connection from %1: the game is full").arg(address));
        sock->sendAndClose(protocol::build(Msg::full));
        sock->deleteLater();
        return;
    }
    tplayer& p = players[seat];
    p.connected = true;
    p.sock = sock;
    p.name.clear();
    links[seat] = Link();
    links[seat].address = address;
    // A housemate of a removed player may share his address: whether this is the
    // removed one shows only at the login, by the seat key it brings or not.
    links[seat].barred = bar_.covers(address);
    sock->seat = seat;
    sock->setOutputLimit(kOutputLimit);
    // A peer that vanished without a close (cable pulled, laptop shut) would
    // otherwise hold its seat, and stall a game, for ever.
    sock->setKeepAlive(keepAlive_[0], keepAlive_[1], keepAlive_[2]);
    sock->onClosed = [this](Connection* s) { tempsockClosed(s); };
    sock->onError = [this](Connection* s, const QString& text) { tempsockError(s, text); };
    sock->onReceived = [this](Connection* s, const QByteArray& bytes) { Sock1Read(s, bytes); };
    links[seat].loginBy = QDeadlineTimer(loginTimeoutMs_);
    armLoginWatch();
    log(QString("seat %1: connection from %2").arg(seat).arg(address));
    sendTo(seat, protocol::build(Msg::sendlogininfo, {seat}));
}

void TServer::armLoginWatch() {
    qint64 first = -1;
    for (int seat = 1; seat <= kSeats; ++seat) {
        if (!awaitingLogin(seat) || links[seat].loginBy.isForever()) continue;
        const qint64 left = links[seat].loginBy.remainingTime();
        if (first < 0 || left < first) first = left;
    }
    if (first < 0)
        loginwatch.stop();
    else
        loginwatch.start(int(first));
}

void TServer::loginwatchTimer() {
    for (int seat = 1; seat <= kSeats; ++seat) {
        if (awaitingLogin(seat) && links[seat].loginBy.hasExpired())
            closeFor(players[seat].sock, "no login within 10 s");
    }
    armLoginWatch();
}

void TServer::closeFor(Connection* sock, const QString& why) {
    log(QString("seat %1: %2, closing the connection").arg(sock->seat).arg(why));
    sock->close();
}

void TServer::Sock1Read(Connection* sender, const QByteArray& bytes) {
    const int seat = sender->seat;
    if (!inRange(seat, 1, kSeats) || players[seat].sock != sender) return;
    bool flooding = false;
    const bool framed = links[seat].framer.feed(bytes, [&](const QByteArray& message) {
        if (flooding) return;
        if (receivedlist.waiting(sender) >= std::size_t(kMaxWaiting)) {
            flooding = true;
            return;
        }
        receivedlist.push(sender, message);
    });
    if (!framed)
        closeFor(sender, "a message over 64 KiB");
    else if (flooding)
        closeFor(sender, "more than 100 messages waiting");
}

void TServer::tempsockError(Connection* sender, const QString& text) {
    const int seat = sender->seat;
    if (!inRange(seat, 1, kSeats) || players[seat].sock != sender) return;
    log(QString("seat %1: %2")
            .arg(seat)
            .arg(text.contains("WSAETIMEDOUT") ? "no answer to keepalive probes"
                                               : "connection error " + text));
}

void TServer::tempsockClosed(Connection* sender) {
    const int seat = sender->seat;
    if (!inRange(seat, 1, kSeats)) return;
    tplayer& p = players[seat];
    // A connection that no longer holds the seat changes nothing.
    if (p.sock != sender && p.sock != nullptr) return;
    if (sender->overflowed())
        log(QString("seat %1: more than 1 MiB of output waiting, closed").arg(seat));
    keepClosedLines(seat, sender);
    if (p.connected) {
        log(QString("seat %1: %2 left").arg(seat).arg(p.name.isEmpty() ? "a connection" : p.name));
        const QByteArray gone = protocol::build(Msg::playerdisconnected, {seat, p.name});
        p.connected = false;  // everybody else is told, the leaver is not
        sendToAll(gone);
    }
    // A player who drops out of a game may come back to the same seat and card.
    if (turns.gameon() && seat <= kPlayerSeats) rejoin.remember(seat, p.seatkey);
    p.connected = false;
    p.name.clear();
    p.seatkey.clear();
    p.justwatching = false;
    if (p.sock) {
        p.sock->deleteLater();
        p.sock = nullptr;
    }
    turns.seatLeft(seat);
}

void TServer::keepClosedLines(int seat, Connection* sock) {
    // Requests of play from a closed connection mean nothing any more; its first
    // few chat lines ("See ya!") still reach the others, in a turn of the queue
    // that all closed connections share, so many of them cannot slow the rest.
    int kept = 0;
    for (const QByteArray& message : receivedlist.take(sock)) {
        if (kept == kClosedLinesKept || !loggedIn(seat)) break;
        const protocol::Split parts = protocol::split(message);
        const protocol::MessageDef* def =
            protocol::find(parts.command, protocol::Direction::ClientToHost);
        if (!def || (def->id != Msg::chatRequest && def->id != Msg::actionRequest)) continue;
        try {
            const Fields f(def->id, parts.args);
            if (f.number(0) != seat) continue;
            ++kept;
            if (links[seat].flood.admit(nowMs()) != FloodGate::Verdict::relay) continue;
            if (auto line = relayed(seat, def->id, f.raw(1)))
                receivedlist.pushClosed(*line, kClosedLinesWaiting);
        } catch (const std::exception&) {
            continue;  // a malformed line is lost, as it would have been anyway
        }
    }
}

void TServer::disconnectsock(int seat) {
    if (!inRange(seat, 1, kSeats) || !players[seat].connected || !players[seat].sock) return;
    bar_.bar(links[seat].address);
    // Nor does the seat wait for him.
    rejoin.forget(seat);
    players[seat].seatkey.clear();
    players[seat].sock->sendAndClose(protocol::build(Msg::goodbye, {QString("removed")}));
}

void TServer::refuseBarred(int seat) {
    tplayer& p = players[seat];
    log(QString("seat %1: refused a connection from %2: removed from this table less than ten "
                "minutes ago")
            .arg(seat)
            .arg(links[seat].address));
    // Nobody was told of its arrival, so nobody is told of its going.
    p.connected = false;
    p.sock->sendAndClose(protocol::build(Msg::goodbye, {QString("barred")}));
}

int TServer::othersAtTable(int seat) const {
    int others = 0;
    for (int s = 1; s <= kSeats; ++s)
        if (s != seat && players[s].connected) ++others;
    return others;
}

// ---- the queue ------------------------------------------------------------------

void TServer::socktimerTimer(FairQueue::Key from, const QByteArray& message) {
    if (!from) {  // a line of a closed connection, ready to relay
        sendToAll(message);
        return;
    }
    const protocol::Split parts = protocol::split(message);
    if (parts.command.isEmpty()) return;
    const protocol::MessageDef* def =
        protocol::find(parts.command, protocol::Direction::ClientToHost);
    if (!def) return;
    try {
        // Every request names its seat first; only that seat's own connection may speak for it.
        const int seat = protocol::toNumber(Fields(def->id, parts.args).raw(0));
        if (!inRange(seat, 1, kSeats) || players[seat].sock != from || !players[seat].connected) {
            log(QString("dropped %1 for seat %2: not that connection's seat")
                    .arg(def->command)
                    .arg(seat));
            return;
        }
        dispatch(*def, seat, parts.args);
    } catch (const std::exception& e) {
        log(QString("dropped %1: %2").arg(QString::fromLatin1(parts.command)).arg(e.what()));
    }
}

void TServer::dispatch(const protocol::MessageDef& def, int seat, const QByteArray& args) {
    const Fields f(def.id, args);
    switch (def.id) {
        case Msg::logininfo:
            receivedlogininfo(seat, args);
            return;
        case Msg::chatRequest:
        case Msg::actionRequest:
            relay(seat, def.id, f.raw(1));
            return;
        case Msg::areyouthere:
            sendTo(seat, protocol::build(Msg::iamhere));
            return;
        case Msg::comeback:
            // Only a connection that has yet to log in may claim a seat.
            if (!loggedIn(seat)) links[seat].claim = f.raw(1).left(kSeatKeyChars);
            return;
        default:
            break;
    }
    // The game requests come only from the four player seats, once logged in.
    if (!inRange(seat, 1, kPlayerSeats) || !loggedIn(seat)) {
        log(QString("dropped %1 from seat %2: not a seated player").arg(def.command).arg(seat));
        return;
    }
    switch (def.id) {
        case Msg::startgameRequest:
            // Only the hosting player's window offers the start commands.
            if (seat != 1) {
                log(QString("dropped CMD_startgame from seat %1: only seat 1 starts games")
                        .arg(seat));
                return;
            }
            rejoin.forgetAll();
            turns.startgame(seat, f.raw(1));
            break;
        case Msg::throwdarts:
            if (!turns.throwRequest(seat))
                log(QString("dropped CMD_throwdarts from seat %1: not its throw").arg(seat));
            break;
        case Msg::placediceRequest: {
            const int die = f.number(1), dart = f.number(2), position = f.number(3);
            if (!inRange(die, 1, rules::kDice) || !inRange(dart, 1, rules::kDarts) ||
                !inRange(position, 1, rules::kPositions)) {
                log(QString("dropped CMD_placedice from seat %1: out of range").arg(seat));
                return;
            }
            turns.placedice(seat, die, dart, position);
            break;
        }
        case Msg::autoplace:
            turns.autoplace(seat);
            break;
        case Msg::justwatch:
            turns.justwatch(seat, f.raw(1));
            break;
        default:
            break;
    }
}

// ---- login ------------------------------------------------------------------------

void TServer::receivedlogininfo(int seat, const QByteArray& args) {
    Fields f(Msg::logininfo, args);
    tplayer& p = players[seat];
    if (loggedIn(seat)) {
        log(QString("dropped a second login from seat %1").arg(seat));
        return;
    }
    const QByteArray version = f.raw(1);
    const QString typed = seatrules::cleanName(f.text(2));
    const QByteArray claim = std::exchange(links[seat].claim, {});
    const int back = claimedSeat(claim);
    if (links[seat].barred && back == 0) {
        refuseBarred(seat);
        return;
    }
    // A player coming back with his seat's key: move the connection to that seat
    // (its old connection, if the host has not yet seen it die, goes) and ask again
    // there; the answer is an ordinary login into that seat.
    if (back != 0 && back != seat) {
        if (players[back].connected) dropStale(back);
        rejoin.forget(back);
        moveSeat(seat, back);
        players[back].seatkey = claim;
        links[back].barred = false;  // the key said who it is
        log(QString("seat %1: %2 comes back to seat %3")
                .arg(QString::number(seat), typed, QString::number(back)));
        sendTo(back, protocol::build(Msg::sendlogininfo, {back}));
        return;
    }
    rejoin.forget(seat);
    const QString name = seatrules::uniqueName(typed, seat, players);
    p.name = name;
    p.connected = true;
    log(QString("seat %1: %2 logged in").arg(seat).arg(name));
    armLoginWatch();
    sendToAll(protocol::build(Msg::newplayerinfo, {seat, name}));
    for (int j = 1; j <= sockcount_; ++j)
        if (j != seat && players[j].connected)
            sendTo(seat, protocol::build(Msg::existingplayers, {j, players[j].name}));
    if (version != protocol::kVersion) {
        if (players[1].connected) sendTo(1, protocol::build(Msg::havewrongversion, {name}));
        sendTo(seat, protocol::build(Msg::wrongversion));
    }
    if (turns.gameon()) {
        for (int s = 1; s <= kPlayerSeats; ++s) {
            if (!players[s].connected && s != 2) continue;
            for (int n = rules::kLowestNumber; n <= rules::kBull; ++n)
                sendTo(seat, protocol::build(Msg::loadboard,
                                             {s, n, players[s].mark(n), players[s].score}));
        }
        turns.catchUp(seat);
    }
    // Last, after everything the login has always brought.
    giveSeatKey(seat, claim);
}

int TServer::claimedSeat(const QByteArray& key) const {
    if (key.isEmpty()) return 0;
    for (int seat = 1; seat <= kPlayerSeats; ++seat)
        if (loggedIn(seat) && players[seat].seatkey == key) return seat;
    return rejoin.seatOf(key);
}

void TServer::dropStale(int seat) {
    // The same player on a new connection: the old one is dead or dying, and its
    // requests mean nothing. Nobody is told of a departure; the login that follows
    // announces the seat again.
    tplayer& p = players[seat];
    Connection* old = std::exchange(p.sock, nullptr);
    log(QString("seat %1: %2 is back on a new connection; closing the old one")
            .arg(QString::number(seat), p.name));
    old->onClosed = nullptr;
    old->onError = nullptr;
    old->onReceived = nullptr;
    receivedlist.take(old);
    old->close();
    old->deleteLater();
    p.connected = false;
    p.name.clear();
}

void TServer::giveSeatKey(int seat, const QByteArray& claim) {
    if (seat > kPlayerSeats) return;  // a watcher has no card to come back to
    tplayer& p = players[seat];
    if (p.seatkey.isEmpty() || p.seatkey != claim) {
        // Unguessable, unlike the game's dice generator.
        std::array<quint32, kSeatKeyChars / 8> words;
        QRandomGenerator::system()->fillRange(words.data(), words.size());
        p.seatkey = QByteArray(reinterpret_cast<const char*>(words.data()), sizeof words).toHex();
    }
    sendTo(seat, protocol::build(Msg::seatkey, {seat, QString::fromLatin1(p.seatkey)}));
}

void TServer::moveSeat(int from, int to) {
    tplayer& a = players[from];
    tplayer& b = players[to];
    b.sock = a.sock;
    b.connected = true;
    b.name.clear();
    b.sock->seat = to;
    links[to] = std::move(links[from]);
    links[from] = Link();
    a.sock = nullptr;
    a.connected = false;
    a.name.clear();
}

// ---- chat ----------------------------------------------------------------------------

void TServer::relay(int seat, Msg id, const QByteArray& text) {
    if (!loggedIn(seat)) {
        log(QString("dropped a chat line from seat %1: not logged in").arg(seat));
        return;
    }
    switch (links[seat].flood.admit(nowMs())) {
        case FloodGate::Verdict::relay:
            break;
        case FloodGate::Verdict::dropAndTell:
            log(QString("seat %1: chat flood, dropping lines").arg(seat));
            sendTo(seat, chatguard::tooManyLines());
            return;
        case FloodGate::Verdict::drop:
            return;
    }
    if (auto line = relayed(seat, id, text)) sendToAll(*line);
}

std::optional<QByteArray> TServer::relayed(int seat, Msg id, const QByteArray& text) {
    const std::optional<QString> clean = chatguard::cleanText(wiretext::decode(text));
    if (!clean) {
        log(QString("dropped a chat line from seat %1: over %2 characters")
                .arg(seat)
                .arg(chatguard::kMaxText));
        return std::nullopt;
    }
    const QString& name = players[seat].name;
    return id == Msg::chatRequest
               ? protocol::build(Msg::chatAnnouncement, {name + " chats: " + *clean})
               : protocol::build(Msg::actionAnnouncement, {name + " " + *clean});
}

// ---- sending ---------------------------------------------------------------------------

void TServer::sendTo(int seat, const QByteArray& message) {
    Connection* sock = players[seat].sock;
    if (players[seat].connected && sock && sock->isOpen()) sock->send(message);
}

void TServer::sendToAll(const QByteArray& message) {
    for (int seat = 1; seat <= sockcount_; ++seat)
        sendTo(seat, message);
    // Every change of the seats or of the game is told to everybody.
    if (onTableChange) onTableChange();
}
