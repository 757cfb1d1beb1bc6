#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpSocket;
class QWebSocketServer;
class TServer;

namespace web {
class ConnectionSorter;
class HttpExchange;
}  // namespace web

// Lets browsers sit at a host's table on its own game port: each new connection is
// sorted by its first bytes into a game connection (greeted as always) or a web
// one, which gets the web client's files over HTTP or, at /play, a WebSocket that
// carries the game's messages into the host like any other seat.
class WebFront : public QObject {
    Q_OBJECT
  public:
    // Browsers' HTTP connections at once; past it the oldest is closed.
    static constexpr int kMaxExchanges = 32;
    // WebSocket handshakes under way at once.
    static constexpr int kMaxUpgrades = 16;

    explicit WebFront(TServer& server, QObject* parent = nullptr);
    ~WebFront() override;

    int exchanges() const { return int(exchanges_.size()); }

  private:
    struct Upgrade {
        QPointer<QTcpSocket> socket;
        int fd;
        QString address;
        QDeadlineTimer until;
    };
    void serveBrowser(int fd, const QString& address);
    void upgrade(QTcpSocket* socket);
    void seatBrowsers();

    TServer& server_;
    web::ConnectionSorter* sorter_;
    QWebSocketServer* webSockets_;
    QList<web::HttpExchange*> exchanges_;  // oldest first
    // What the handshakes under way came with, by the peer's address and port.
    QHash<QString, Upgrade> upgrades_;
};
