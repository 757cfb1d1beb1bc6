#include "web/webconnection.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include "net/framer.h"
#include "net/wiretext.h"
#include "platform/socketcalls.h"

namespace web {
namespace {
constexpr int kLingerMs = 5000;  // for a closing handshake the peer does not finish
}

WebConnection::WebConnection(QWebSocket* socket, QTcpSocket* tcp, int fd,
                             const QString& peerAddress, QObject* parent)
    : Connection(peerAddress, parent), socket_(socket), tcp_(tcp), fd_(fd) {
    // Children go in order: the WebSocket first, while the socket under it lives.
    socket_->setParent(this);
    if (tcp_) tcp_->setParent(this);
    socket_->setMaxAllowedIncomingMessageSize(kMaxFrame);
    socket_->setMaxAllowedIncomingFrameSize(kMaxFrame);
    QObject::connect(socket_, &QWebSocket::textMessageReceived, this,
                     [this](const QString& text) { received(text); });
    // The game has no binary messages: a peer that sends one is not our page.
    QObject::connect(socket_, &QWebSocket::binaryMessageReceived, this, [this] {
        if (onError) onError(this, "a binary frame");
        close();
    });
    QObject::connect(socket_, &QWebSocket::disconnected, this, [this] { closed(); });
}

WebConnection::~WebConnection() = default;

void WebConnection::received(const QString& text) {
    if (closed_ || !onReceived) return;
    // The wire text cannot carry the end byte, so one frame stays one message.
    onReceived(this, wiretext::encode(text) + MessageFramer::kEnd);
}

void WebConnection::send(const QByteArray& bytes) {
    if (closed_ || overflowed_) return;
    for (const QByteArray& message : bytes.split(MessageFramer::kEnd)) {
        if (message.isEmpty()) continue;
        socket_->sendTextMessage(wiretext::decode(message));
    }
    if (outputLimit_ > 0 && socket_->bytesToWrite() > outputLimit_) {
        // Closed on the next pass of the event loop, after the host's handler.
        overflowed_ = true;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void WebConnection::sendAndClose(const QByteArray& lastWords) {
    if (closed_) return;
    if (!overflowed_) send(lastWords);
    socket_->close();
    socket_->flush();
    closed();
}

void WebConnection::close() {
    if (closed_) return;
    socket_->abort();
    closed();
}

bool WebConnection::isOpen() const {
    return !closed_;
}

void WebConnection::setKeepAlive(int idleS, int intervalS, int probes) {
    platform::setKeepAlive(fd_, idleS, intervalS, probes);
}

void WebConnection::closed() {
    if (std::exchange(closed_, true)) return;
    letGo();
    if (onClosed) onClosed(this);
}

void WebConnection::letGo() {
    QWebSocket* s = socket_;
    s->disconnect(this);
    if (s->state() == QAbstractSocket::UnconnectedState) return;  // goes with this connection
    s->setParent(QCoreApplication::instance());
    if (tcp_) tcp_->setParent(QCoreApplication::instance());
    QObject::connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
    QTimer::singleShot(kLingerMs, s, [s] {
        s->abort();
        s->deleteLater();
    });
}

}  // namespace web
