/*
 * Holds the test peers: TestListener stores every accepted socket, and TestClient talks in
 * 0xFF-terminated messages. pump moves the bytes read so far into complete messages and keeps any
 * unfinished tail. The cursor seen_ is shared by waitFor, takeNew and waitForNew, so each reports
 * only messages that none of them has consumed yet.
 */
#include "tests/support/peer.h"

#include "tests/support/eventloop.h"

TestListener::TestListener(quint16 port) {
    server_.listen(QHostAddress::Any, port);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection())
            sockets_.emplace_back(s);
    });
}

QByteArray TestListener::received(int i) {
    // readAll drains the socket, so each call returns only bytes that arrived since the previous
    // one.
    return sockets_[size_t(i)]->readAll();
}

bool TestClient::connectTo(quint16 port, int ms) {
    return connectTo(QHostAddress::LocalHost, port, ms);
}

bool TestClient::connectTo(const QHostAddress& address, quint16 port, int ms) {
    socket_.connectToHost(address, port);
    return testsupport::waitUntil(
        [&] { return socket_.state() == QAbstractSocket::ConnectedState; }, ms);
}

void TestClient::send(const QByteArray& message) {
    socket_.write(message + char(0xFF));
    socket_.flush();
}

void TestClient::pump() {
    buffer_ += socket_.readAll();
    qsizetype end;
    while ((end = buffer_.indexOf(char(0xFF))) >= 0) {
        messages_ << buffer_.left(end);
        buffer_.remove(0, end + 1);
    }
}

QList<QByteArray> TestClient::messages() {
    pump();
    return messages_;
}

QByteArray TestClient::waitFor(const QByteArray& prefix, int ms) {
    QByteArray found;
    testsupport::waitUntil(
        [&] {
            pump();
            // Messages skipped on the way to a match are consumed too. With A then B1 waited for
            // by prefix "B", the cursor ends past both.
            for (; seen_ < messages_.size(); ++seen_) {
                if (messages_[seen_].startsWith(prefix)) {
                    found = messages_[seen_++];
                    return true;
                }
            }
            return false;
        },
        ms);
    return found;
}

QList<QByteArray> TestClient::takeNew(int ms) {
    if (ms > 0) testsupport::spin(ms);
    pump();
    // Returns everything after the cursor and then moves the cursor to the end.
    QList<QByteArray> fresh = messages_.mid(seen_);
    seen_ = int(messages_.size());
    return fresh;
}

bool TestClient::waitForNew(int count, int ms) {
    return testsupport::waitUntil(
        [&] {
            pump();
            // Only counts unconsumed messages; the cursor stays where it is.
            return messages_.size() - seen_ >= count;
        },
        ms);
}

bool TestClient::closedByPeer() {
    // Pumping first keeps any messages that arrived just before the close.
    pump();
    return socket_.state() == QAbstractSocket::UnconnectedState;
}

bool hasIpv6Loopback() {
    QTcpServer probe;
    // IPv6 loopback counts as present when a server can listen on it.
    return probe.listen(QHostAddress::LocalHostIPv6);
}
