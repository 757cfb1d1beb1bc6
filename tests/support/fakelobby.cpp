/*
 * Listens on the loopback and handles every connection it accepts in the same way. The connection
 * is greeted first. Each socket gets its own byte buffer, and incoming data is cut at 0xFF into
 * messages. Every message is appended to heard and then passed to onMessage. messages filters what
 * was heard by command prefix.
 */
#include "tests/support/fakelobby.h"

FakeLobby::FakeLobby() {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* peer = server_.nextPendingConnection()) {
            connections << peer;
            // The partial-message buffer is heap-allocated per peer and deleted when that peer
            // socket is destroyed.
            auto* pending = new QByteArray;
            connect(peer, &QObject::destroyed, this, [pending] { delete pending; });
            connect(peer, &QTcpSocket::readyRead, this, [this, peer, pending] {
                *pending += peer->readAll();
                qsizetype end;
                // The loop handles several messages arriving in one read and keeps any incomplete
                // tail for the next read.
                while ((end = pending->indexOf(char(0xFF))) >= 0) {
                    const QByteArray message = pending->left(end);
                    pending->remove(0, end + 1);
                    heard << Heard{peer, message};
                    if (onMessage) onMessage(peer, message);
                }
            });
            send(peer, "LOBBY_hello", {"1"});
        }
    });
}

void FakeLobby::send(QTcpSocket* to, const QByteArray& command, const QList<QByteArray>& fields) {
    QByteArray out = command + "+";
    // For example, command "X" with fields {"a","b"} gives "X+a+b", and with no fields just "X+".
    for (qsizetype i = 0; i < fields.size(); ++i)
        out += (i ? "+" : "") + fields[i];
    to->write(out + char(0xFF));
}

QList<QByteArray> FakeLobby::messages(const QByteArray& command) const {
    QList<QByteArray> found;
    for (const Heard& h : heard)
        if (h.message.startsWith(command + "+")) found << h.message;
    return found;
}
