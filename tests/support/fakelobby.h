#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

// A stand-in for an internet lobby in tests: greets every connection with
// LOBBY_hello, records what each peer says, and answers as the test tells it. It
// builds and cuts its bytes itself, so the programs' own codec is checked against it.
class FakeLobby : public QObject {
  public:
    struct Heard {
        QTcpSocket* from;
        QByteArray message;  // without its 0xFF
    };

    FakeLobby();
    quint16 port() const { return server_.serverPort(); }

    // Sends command + "+" + fields joined by "+", and 0xFF.
    static void send(QTcpSocket* to, const QByteArray& command, const QList<QByteArray>& fields);

    QList<Heard> heard;              // every message, in order of arrival
    QList<QTcpSocket*> connections;  // every connection accepted, open or closed
    // Called for each message after it is recorded.
    std::function<void(QTcpSocket*, const QByteArray&)> onMessage;

    // The messages starting with `command` + "+", in order.
    QList<QByteArray> messages(const QByteArray& command) const;

  private:
    QTcpServer server_;
};
