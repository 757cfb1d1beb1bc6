/*
 * Wraps one accepted socket. Incoming bytes are cut into messages by the framer and queued in a
 * paced queue, which hands them to onMessage one per interval. Outgoing bytes go straight to the
 * socket. Breaking any bound (a message the framer rejects, too many queued, too much unsent,
 * silence) calls close(), which aborts the socket. refuse() instead lets a last message drain,
 * with the idle timer restarted to the linger time as a backstop. Both paths end in finish(),
 * which reports onClosed once, on a later pass.
 */
#include "lobby/lobbyconnection.h"

#include "lobby/addressrules.h"
#include "net/lobbymessages.h"

namespace {
// A peer's messages are handled one per interval, each peer in its own turn.
constexpr int kIntervalMs = 1;
}  // namespace

LobbyConnection::LobbyConnection(std::unique_ptr<QTcpSocket> socket, int idleMs)
    : socket_(std::move(socket)),
      address_(lobbyaddress::plain(socket_->peerAddress())),
      framer_(lobbymsg::kMaxMessage),
      waiting_(kIntervalMs, [this](QByteArray& message) {
          // A message already taken off the queue when a close happened is dropped here.
          if (!closing_ && onMessage) onMessage(message);
      }) {
    // Qt then stops pulling from the system once 64 KiB sit unread, so a flooding peer cannot grow
    // this buffer.
    socket_->setReadBufferSize(64 * 1024);
    idle_.setSingleShot(true);
    QObject::connect(&idle_, &QTimer::timeout, [this] { close(); });
    idle_.start(idleMs);
    QObject::connect(socket_.get(), &QTcpSocket::readyRead, [this] { read(); });
    QObject::connect(socket_.get(), &QTcpSocket::disconnected, [this] { finish(); });
    QObject::connect(socket_.get(), &QTcpSocket::errorOccurred, [this] { close(); });
}

LobbyConnection::~LobbyConnection() {
    QObject::disconnect(socket_.get(), nullptr, nullptr, nullptr);
    socket_->abort();
}

void LobbyConnection::read() {
    // Bytes that arrive while closing are drained and thrown away, so the buffer does not fill.
    if (closing_) {
        socket_->readAll();
        return;
    }
    const bool fits = framer_.feed(socket_->readAll(), [this](const QByteArray& message) {
        waiting_.push(message);
        idle_.start();
    });
    if (!fits || waiting_.size() > kMaxWaiting) close();
}

void LobbyConnection::send(const QByteArray& bytes) {
    if (closing_) return;
    socket_->write(bytes);
    // bytesToWrite counts what Qt still holds; a peer that does not read is cut off.
    if (socket_->bytesToWrite() > kMaxUnsent) close();
}

void LobbyConnection::refuse(const QString& text) {
    if (closing_) return;
    send(lobbymsg::build(lobbymsg::kRefused, {text}));
    // The send above may itself have closed the connection over the unsent bound.
    if (closing_) return;
    closing_ = true;
    waiting_.items().clear();
    // disconnectFromHost waits for pending output; if disconnected never comes, the idle timer,
    // restarted with kLingerMs, calls close().
    idle_.start(kLingerMs);
    socket_->disconnectFromHost();
}

void LobbyConnection::close() {
    closing_ = true;
    waiting_.items().clear();
    socket_->abort();
    finish();
}

void LobbyConnection::finish() {
    closing_ = true;
    // Reached from both close() and the socket's disconnected signal; finished_ makes the report
    // happen only once.
    if (finished_) return;
    finished_ = true;
    idle_.stop();
    // The timer is the context object, so the queued report is dropped if the connection is
    // deleted first.
    QTimer::singleShot(0, &idle_, [this] {
        // A copy: the owner deletes this connection, and with it onClosed, in there.
        const auto closed = onClosed;
        if (closed) closed();
    });
}
