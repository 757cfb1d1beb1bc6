#pragma once

#include "host/connection.h"

#include <QPointer>

class QTcpSocket;
class QWebSocket;

namespace web {

// A browser's seat: a WebSocket whose text frames are the game's messages, one a
// frame, in UTF-8. The host speaks wire bytes to it like to any other connection;
// this converts both ways, so accented names and chat arrive whole.
class WebConnection : public Connection {
  public:
    // A message's bytes, at most three of UTF-8 for each of the wire's one.
    static constexpr qsizetype kMaxFrame = 3 * 64 * 1024;

    // Takes the socket over, and the TCP socket under it, which the WebSocket does
    // not own; `fd` is its handle, for keepalive probes.
    WebConnection(QWebSocket* socket, QTcpSocket* tcp, int fd, const QString& peerAddress,
                  QObject* parent = nullptr);
    ~WebConnection() override;

    void send(const QByteArray& bytes) override;
    void sendAndClose(const QByteArray& lastWords) override;
    void close() override;
    bool isOpen() const override;
    bool overflowed() const override { return overflowed_; }
    void setOutputLimit(qsizetype bytes) override { outputLimit_ = bytes; }
    void setKeepAlive(int idleS, int intervalS, int probes) override;

  private:
    void received(const QString& text);
    void closed();
    // Lets the socket finish its closing handshake on its own, then go.
    void letGo();

    QWebSocket* socket_;
    QPointer<QTcpSocket> tcp_;  // goes by itself once disconnected
    int fd_;
    qsizetype outputLimit_ = 0;
    bool overflowed_ = false;
    bool closed_ = false;
};

}  // namespace web
