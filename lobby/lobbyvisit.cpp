/*
 * Serves one browser connection. The constructor wires the socket and timer signals. read() peeks
 * at the buffered bytes until http::readHead reports a head that is complete, too large or
 * malformed, and answer() writes a single reply. When the head names a relayed table, askPermit is
 * consulted first, and asking_ holds off further reads until its callback answers. A timeout, a
 * disconnect or a fully sent answer each lead to done(), which reports through onDone once, on a
 * later pass of the event loop.
 */
#include "lobby/lobbyvisit.h"

#include "lobby/lobbypage.h"
#include "net/requesthead.h"

LobbyVisit::LobbyVisit(std::unique_ptr<QTcpSocket> socket, const TableStore& registry)
    : socket_(std::move(socket)), registry_(registry) {
    wait_.setSingleShot(true);
    QObject::connect(&wait_, &QTimer::timeout, [this] { done(); });
    wait_.start(kHeadWaitMs);
    QObject::connect(socket_.get(), &QTcpSocket::readyRead, [this] { read(); });
    QObject::connect(socket_.get(), &QTcpSocket::disconnected, [this] { done(); });
    // The answer has left entirely only when no bytes remain to write. Closing then begins, and
    // the resulting disconnected signal ends the visit through done().
    QObject::connect(socket_.get(), &QTcpSocket::bytesWritten, [this] {
        if (answered_ && socket_->bytesToWrite() == 0) socket_->disconnectFromHost();
    });
    // The request may have arrived whole while the lobby looked at its first bytes.
    QTimer::singleShot(0, &wait_, [this] { read(); });
}

LobbyVisit::~LobbyVisit() {
    // Signals are cut before the abort so that disconnected cannot reach done() on an object that
    // is being destroyed.
    QObject::disconnect(socket_.get(), nullptr, nullptr, nullptr);
    socket_->abort();
}

void LobbyVisit::read() {
    if (asking_) return;
    if (answered_) {
        socket_->readAll();  // nothing more is read from a browser that was answered
        return;
    }
    // Peeking leaves the bytes in the socket, so a head that arrives in pieces is parsed again,
    // whole, on each readyRead.
    const http::HeadResult r = http::readHead(socket_->peek(http::kMaxHead + 4));
    switch (r.status) {
        case http::HeadStatus::Incomplete:
            return;
        case http::HeadStatus::TooLarge:
            answer(lobbypage::refusal(431));
            return;
        case http::HeadStatus::Malformed:
            answer(lobbypage::refusal(400));
            return;
        case http::HeadStatus::Complete: {
            // With no askPermit handler set, every complete head is answered directly.
            const QString code = askPermit ? lobbypage::relayedCode(r.head, registry_) : QString();
            if (code.isEmpty()) {
                answer(lobbypage::answer(r.head, registry_));
                return;
            }
            asking_ = true;
            askPermit(code, socket_->peerAddress(), [this, head = r.head](const QString& why) {
                asking_ = false;
                answer(why.isEmpty() ? lobbypage::answer(head, registry_)
                                     : lobbypage::denied(head, why));
            });
            return;
        }
    }
}

void LobbyVisit::answer(const QByteArray& bytes) {
    answered_ = true;
    // Anything the browser already sent is discarded, and later input is drained by read(), so the
    // reply is the only exchange.
    socket_->readAll();
    socket_->write(bytes);
    // The timer is re-armed so that a browser which stops reading the reply still ends the visit.
    wait_.start(kHeadWaitMs);  // for the answer to leave
}

void LobbyVisit::done() {
    // A timeout that follows a disconnect, or the reverse, makes the second call a no-op.
    if (std::exchange(done_, true)) return;
    wait_.stop();
    QTimer::singleShot(0, &wait_, [this] {
        // onDone is copied first because its callee may destroy this visit, and with it the
        // function that is running.
        const auto finished = onDone;
        if (finished) finished();
    });
}
