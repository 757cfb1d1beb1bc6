/*
 * Drives one TCP connection to the lobby through its whole life. connectNow opens the connection
 * and starts connectLimit_; the lobby's hello marks it greeted and triggers announce. Any failure
 * goes through dropped, which tears the socket down and schedules connectNow on retry_ after a
 * doubling pause. Incoming bytes are cut into messages at each 0xFF byte and dispatched by handle,
 * while send writes only on a greeted connection. Table counts go out through sendTable, held to
 * one per kMinTableGapMs by tableTimer_ and repeated by keepAlive_. The code and secret survive
 * reconnections; dropSocket clears the relay and the waiting tickets.
 */
#include "net/lobbyannouncer.h"

#include <QTcpSocket>
#include <algorithm>
#include <utility>

#include "net/invitationlink.h"
#include "net/lobbymessages.h"

LobbyAnnouncer::LobbyAnnouncer(const QString& host, quint16 port, bool isPublic,
                               const QString& name, QObject* parent)
    : QObject(parent), host_(host), lobbyPort_(port), public_(isPublic), name_(name) {
    tableTimer_.setSingleShot(true);
    connect(&tableTimer_, &QTimer::timeout, this, &LobbyAnnouncer::tableChanged);
    // keepAlive_ repeats, and sendTable restarts it on every send.
    connect(&keepAlive_, &QTimer::timeout, this, &LobbyAnnouncer::sendTable);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &LobbyAnnouncer::connectNow);
    connectLimit_.setSingleShot(true);
    // kConnectLimitMs / 1000 makes the text read "10 s".
    connect(&connectLimit_, &QTimer::timeout, this, [this] {
        dropped("no answer within " + QString::number(kConnectLimitMs / 1000) + " s");
    });
}

LobbyAnnouncer::~LobbyAnnouncer() {
    // The socket is a child deleted by the QObject base later, so its signals are cut here and can
    // no longer reach dropped or received.
    if (socket_) socket_->disconnect(this);
}

QString LobbyAnnouncer::link() const {
    if (code_.isEmpty()) return {};
    InvitationLink l;
    l.address = host_.toStdString();
    l.port = lobbyPort_;
    l.code = code_.toStdString();
    return QString::fromStdString(l.text());
}

void LobbyAnnouncer::start(quint16 port) {
    port_ = port;
    connectNow();
}

void LobbyAnnouncer::setPort(quint16 port) {
    if (port == port_) return;
    port_ = port;
    // Before the greeting there is nothing to do: announce sends the current port once the hello
    // arrives.
    if (greeted_) announce();
}

void LobbyAnnouncer::setTable(const Table& table) {
    table_ = table;
    // No send is scheduled when the connection is not greeted, because announce sends the table on
    // hello. None is scheduled when one is already pending, because it reads table_ when it fires,
    // or when the table equals the last one sent.
    if (!greeted_ || tableTimer_.isActive() || (sentAny_ && table_ == sent_)) return;
    const qint64 since = sinceTable_.isValid() ? sinceTable_.elapsed() : kMinTableGapMs;
    // Last sent 300 ms ago, the timer waits 700 ms; never sent, since is 1000 and the send runs on
    // the next pass of the event loop.
    tableTimer_.start(int(std::max<qint64>(0, kMinTableGapMs - since)));
}

void LobbyAnnouncer::tableChanged() {
    // Checked again when the timer fires, as the table may have returned to what was sent.
    if (greeted_ && table_ != sent_) sendTable();
}

void LobbyAnnouncer::announceRelayed(const QHostAddress& address, quint16 port) {
    if (address.isNull() || port == 0) return;
    relayAddress_ = address;
    relayPort_ = port;
    // announceDirect sends the same message with both fields empty.
    send(lobbymsg::build(lobbymsg::kRelayed, {address.toString(), QString::number(port)}));
}

void LobbyAnnouncer::announceDirect() {
    if (!isRelayed()) return;
    relayAddress_.clear();
    relayPort_ = 0;
    send(lobbymsg::build(lobbymsg::kRelayed, {QString(), QString()}));
}

void LobbyAnnouncer::answerPermit(const QString& ticket, bool permitted) {
    // remove fails for a ticket that is unknown or already answered, so each ticket is answered at
    // most once.
    if (!asked_.remove(ticket)) return;
    send(lobbymsg::build(permitted ? lobbymsg::kPermitted : lobbymsg::kNotPermitted, {ticket}));
}

QString LobbyAnnouncer::relayedText(const QString& link) {
    return "Friends on the internet join through the lobby's relay: " + link;
}

void LobbyAnnouncer::connectNow() {
    dropSocket();
    // Cleared so that a table equal to one sent on the old connection still counts as unsent, and
    // so that a half message from the old connection cannot prefix the new one.
    sentAny_ = false;
    pending_.clear();
    socket_ = new QTcpSocket(this);
    // A lobby gone without a word is noticed, and its pause counted, like a closed one.
    socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    connect(socket_, &QTcpSocket::readyRead, this, &LobbyAnnouncer::received);
    connect(socket_, &QTcpSocket::disconnected, this,
            [this] { dropped("the lobby closed the connection"); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
        // An error while the socket is still connected is left alone; the disconnected signal
        // covers a later close.
        if (socket_->state() != QAbstractSocket::ConnectedState) dropped(socket_->errorString());
    });
    // Only the hello in handle or a drop stops this timer, so it also bounds the wait for the
    // greeting after the TCP connect.
    connectLimit_.start(kConnectLimitMs);
    socket_->connectToHost(host_, lobbyPort_);
}

void LobbyAnnouncer::dropSocket() {
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        // dropSocket can run inside the socket's own signal, from received through handle, so the
        // socket is deleted later rather than at once.
        socket_->deleteLater();
        socket_ = nullptr;
    }
    greeted_ = false;
    // A new connection announces the table at its own address.
    relayAddress_.clear();
    relayPort_ = 0;
    asked_.clear();
}

void LobbyAnnouncer::dropped(const QString& why) {
    // A second signal from a socket already let go, such as disconnected after errorOccurred,
    // finds socket_ null, so a retry is never scheduled twice.
    if (!socket_) return;
    dropSocket();
    connectLimit_.stop();
    keepAlive_.stop();
    tableTimer_.stop();
    // An IPv6 host is put in brackets, and the port is shown only when it differs from the lobby's
    // default.
    const QString place =
        (host_.contains(':') ? "[" + host_ + "]" : host_) +
        (lobbyPort_ == lobbymsg::kDefaultPort ? QString() : ":" + QString::number(lobbyPort_));
    // The lobby's refusal said why it closes; the player reads that alone.
    if (!std::exchange(refused_, false))
        report(QString("Cannot reach the lobby at %1: %2; trying again.").arg(place, why));
    retry_.start(retryMs_);
    // Starting at 2000 ms, the pauses run 2000, 4000, 8000 and so on, up to maxRetryMs_; a new
    // code sets the pause back to the first value.
    retryMs_ = std::min(retryMs_ * 2, maxRetryMs_);
}

void LobbyAnnouncer::received() {
    // One message is at most kMaxMessage bytes, finished or not: a lobby that sends
    // more is not one we speak to.
    while (socket_ && socket_->bytesAvailable() > 0) {
        const QByteArray bytes = socket_->read(4096);
        for (char c : bytes) {
            // The 0xFF byte ends a message and is not part of it.
            if (c == char(0xFF)) {
                // The pending bytes are copied and cleared before handle, since handle may end the
                // connection; the check below then stops reading that connection's remaining
                // bytes.
                const QByteArray message = pending_;
                pending_.clear();
                handle(message);
                if (!socket_) return;
            } else if (pending_.size() >= lobbymsg::kMaxMessage) {
                dropped("the lobby sent a message that is too long");
                return;
            } else {
                pending_ += c;
            }
        }
    }
}

void LobbyAnnouncer::handle(const QByteArray& message) {
    // Each read tries one kind of message, and a message of no known kind is ignored.
    if (auto f = lobbymsg::read(lobbymsg::kHello, message)) {
        connectLimit_.stop();
        greeted_ = true;
        announce();
    } else if (auto f = lobbymsg::read(lobbymsg::kCode, message)) {
        const QString code =
            QString::fromStdString(InvitationLink::normalizedCode((*f)[0].toStdString()));
        // A code that normalizes to empty is ignored, and any earlier code is kept.
        if (code.isEmpty()) return;
        // Taken: the pause starts short again. A lobby that greets and then refuses
        // is asked less and less often.
        retryMs_ = firstRetryMs_;
        code_ = code;
        // The secret is capped at kMaxMessage characters and goes back to the lobby in each
        // announce.
        secret_ = (*f)[1].left(lobbymsg::kMaxMessage);
    } else if (auto f = lobbymsg::read(lobbymsg::kReachable, message)) {
        if (code_.isEmpty()) return;
        const QString relayed = isRelayed() ? relayAddress_.toString() : QString();
        // The reachable field is address and port text: a relay at A matches "A:P", and an IPv6
        // relay matches "[A]:P".
        if (isRelayed() &&
            ((*f)[0].startsWith(relayed + ':') || (*f)[0].startsWith('[' + relayed + "]:")))
            report(relayedText(link()));
        else
            report(public_ ? "The lobby lists this table: " + link()
                           : "The lobby knows this table by its code: " + link());
    } else if (auto f = lobbymsg::read(lobbymsg::kUnreachable, message)) {
        report(kUnreachable);
    } else if (auto f = lobbymsg::read(lobbymsg::kRefused, message)) {
        // The flag makes the dropped that follows skip its own line, so the player reads only the
        // lobby's reason.
        refused_ = true;
        report((*f)[0]);
    } else if (auto f = lobbymsg::read(lobbymsg::kRelay, message)) {
        offered(*f);
    } else if (auto f = lobbymsg::read(lobbymsg::kPermit, message)) {
        asked(*f);
    }
}

void LobbyAnnouncer::offered(const QStringList& f) {
    // HOST+PORT+CHECKFROM+USER+PASSWORD, each bounded: the glue hands them to the relay.
    bool ok = false;
    const uint port = f[1].toUInt(&ok);
    const QHostAddress checkFrom(f[2]);
    const bool hostOk = !f[0].isEmpty() && f[0].size() <= 253 &&
                        std::none_of(f[0].begin(), f[0].end(),
                                     [](QChar c) { return c.isSpace() || c == '/' || c == '@'; });
    // The host is 1 to 253 characters with no space, slash or at sign. The port is 1 to 65535,
    // checkFrom is empty or a valid address, and user and password are each 1 to kMaxCredential
    // characters; any other offer is dropped without a word.
    if (!hostOk || !ok || port == 0 || port > 65535 || (!f[2].isEmpty() && checkFrom.isNull()) ||
        f[3].isEmpty() || f[3].size() > kMaxCredential || f[4].isEmpty() ||
        f[4].size() > kMaxCredential)
        return;
    emit relayOffered(f[0], quint16(port), f[3], f[4], checkFrom);
}

void LobbyAnnouncer::asked(const QStringList& f) {
    const QString& ticket = f[0];
    const QHostAddress address(f[1]);
    const bool ticketOk =
        !ticket.isEmpty() && ticket.size() <= 20 &&
        std::all_of(ticket.begin(), ticket.end(), [](QChar c) { return c >= '0' && c <= '9'; });
    if (!ticketOk || address.isNull() || asked_.size() >= kMaxPermitsAsked ||
        asked_.contains(ticket))
        return;
    asked_.insert(ticket);
    emit permitAsked(ticket, address);
}

void LobbyAnnouncer::announce() {
    // The fields, in order: game port, public or private, secret, name.
    send(lobbymsg::build(lobbymsg::kAnnounce,
                         {QString::number(port_), public_ ? "public" : "private", secret_, name_}));
    sendTable();
}

void LobbyAnnouncer::sendTable() {
    // Any pending throttled send is stopped, as this one carries the current table.
    tableTimer_.stop();
    send(lobbymsg::build(lobbymsg::kTable,
                         {QString::number(table_.players), QString::number(table_.watching),
                          table_.playing ? "playing" : "waiting"}));
    sent_ = table_;
    sentAny_ = true;
    sinceTable_.start();
    // Restarted on every send, so the table goes out again kKeepAliveMs after its last send,
    // whichever path sent it.
    keepAlive_.start(kKeepAliveMs);
}

void LobbyAnnouncer::send(const QByteArray& message) {
    // Without a socket, or before the greeting, a message is dropped, not queued.
    if (socket_ && greeted_) socket_->write(message);
}

void LobbyAnnouncer::report(const QString& line) {
    // A lobby that stays away is retried quietly after the first time.
    if (line == lastReport_) return;
    lastReport_ = line;
    emit reported(line);
}
