/*
 * Each query opens one TCP connection to a lobby. It waits for the lobby's hello and only then
 * writes the stored question. received() cuts the byte stream into messages at 0xFF, and handle()
 * gathers entries until an end, unknown, refused or denied message arrives. The timer, a socket
 * error or a disconnect can also stop it. Every stop goes through end(), whose done_ guard emits
 * finished at most once.
 */
#include "net/lobbyquery.h"

#include <QTcpSocket>

#include "net/lannetworks.h"
#include "net/lobbymessages.h"

namespace {

// read() has already checked for eight fields, so every index is present. An entry is dropped when
// its port is outside 1..65535, either count is not a number, or its address is empty.
std::optional<LobbyEntry> entryOf(const QStringList& f) {
    LobbyEntry e;
    bool portOk = false, playersOk = false, watchingOk = false;
    e.code = f[0];
    e.address = f[1];
    const uint port = f[2].toUInt(&portOk);
    e.players = f[3].toInt(&playersOk);
    e.watching = f[4].toInt(&watchingOk);
    if (!portOk || port == 0 || port > 65535 || !playersOk || !watchingOk || e.address.isEmpty())
        return std::nullopt;
    e.port = quint16(port);
    e.playing = f[5] == "playing";
    e.relayed = f[6] == "relayed";
    e.name = f[7];
    return e;
}

}  // namespace

QString LobbyEntry::place() const {
    return lan::addressWithPort(address, port);
}

LobbyQuery::LobbyQuery(const QString& host, quint16 port, QObject* parent)
    : QObject(parent), host_(host), port_(port) {
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, [this] { end("no answer within 10 s"); });
}

LobbyQuery::~LobbyQuery() {
    // Cutting the socket's signals first keeps its disconnected or error signals, raised while it
    // is torn down with this object, from reaching end().
    if (socket_) socket_->disconnect(this);
}

void LobbyQuery::list() {
    ask(lobbymsg::build(lobbymsg::kList));
}

void LobbyQuery::find(const QString& code) {
    ask(lobbymsg::build(lobbymsg::kFind, {code.toUpper()}));
}

void LobbyQuery::ask(const QByteArray& question) {
    question_ = question;
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::readyRead, this, &LobbyQuery::received);
    connect(socket_, &QTcpSocket::disconnected, this,
            [this] { end("the lobby closed the connection"); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] { end(socket_->errorString()); });
    // The timer starts before connecting, so it also bounds the connection and the hello.
    limit_.start(kLimitMs);
    socket_->connectToHost(host_, port_);
}

void LobbyQuery::received() {
    // done_ is tested again for each byte because handle() may call end() partway through a
    // buffer. Any bytes after that are dropped.
    while (!done_ && socket_->bytesAvailable() > 0) {
        const QByteArray bytes = socket_->read(4096);
        for (char c : bytes) {
            if (done_) return;
            if (c == char(0xFF)) {
                const QByteArray message = pending_;
                pending_.clear();
                handle(message);
            } else if (pending_.size() >= lobbymsg::kMaxMessage) {
                end("the lobby sent a message that is too long");
            } else {
                pending_ += c;
            }
        }
    }
}

void LobbyQuery::handle(const QByteArray& message) {
    // The question goes out only after a hello. A peer that sends anything else first is dropped
    // without being asked.
    if (lobbymsg::read(lobbymsg::kHello, message)) {
        greeted_ = true;
        socket_->write(question_);
    } else if (!greeted_) {
        // A game host greets too: a link ending in "/" may name either.
        end("that is no lobby");
    } else if (auto f = lobbymsg::read(lobbymsg::kEntry, message)) {
        // Entries that fail entryOf() are skipped, and any beyond kMaxEntries are read but not
        // kept.
        if (const auto e = entryOf(*f); e && entries_.size() < kMaxEntries) entries_ << *e;
        // A table found by its code is the whole answer.
        if (lobbymsg::command(question_) == lobbymsg::kFind.command) end();
    } else if (lobbymsg::read(lobbymsg::kEnd, message) ||
               lobbymsg::read(lobbymsg::kUnknown, message)) {
        end();
    } else if (auto f = lobbymsg::read(lobbymsg::kRefused, message)) {
        end((*f)[0]);
    } else if (auto f = lobbymsg::read(lobbymsg::kDenied, message)) {
        // The lobby was asked, and the relayed table's host said no: its words alone.
        denied_ = (*f)[1].left(lobbymsg::kMaxMessage);
        end();
    }
}

QString LobbyQuery::lobbyPlace() const {
    return lan::addressWithPort(host_, port_);
}

void LobbyQuery::end(const QString& error) {
    if (done_) return;
    done_ = true;
    limit_.stop();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
    // A failure reads, for example, "cannot ask the lobby at HOST:PORT: no answer within 10 s".
    // Without an error the text is denied_, which is empty unless LOBBY_denied arrived.
    emit finished(entries_, !error.isEmpty()
                                ? "cannot ask the lobby at " + lobbyPlace() + ": " + error
                                : denied_);
}
