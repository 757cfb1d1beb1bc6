/*
 * Helpers for the lobby tests: FakeTable listens on a free port, counts each accepted connection
 * and greets it with a login offer for seat 1; deadPort returns a port whose probe listener closes
 * on return; listing collects one list answer, and entryOf picks a table's entry from it.
 */
#include "tests/lobby/lobbypeers.h"

#include <QTcpSocket>

FakeTable::FakeTable(const QHostAddress& at) {
    listening = server_.listen(at, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            ++visits;
            s->write("CMD_sendlogininfo+1\xff");
        }
    });
}

quint16 deadPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QList<QByteArray> listing(TestClient& player) {
    const qsizetype before = player.messages().size();
    player.send("LOBBY_list+");
    if (player.waitFor("LOBBY_end+").isEmpty()) return {};
    return player.messages().mid(before);
}

QByteArray entryOf(const QList<QByteArray>& answer, const QByteArray& code) {
    for (const QByteArray& m : answer)
        if (m.startsWith("LOBBY_entry+" + code + '+')) return m;
    return {};
}
