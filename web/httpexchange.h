#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QTcpSocket;

namespace http {
struct RequestHead;
}

namespace web {

// One browser's HTTP connection on the game port: it answers requests for the web
// client's files, one after another, and hands a request for /play, still unread,
// to the WebSocket side. It reads only by peeking until a head is whole, so the
// WebSocket side still finds the upgrade request in the socket.
class HttpExchange : public QObject {
    Q_OBJECT
  public:
    static constexpr int kHeadWaitMs = 10000;  // for each request's head
    static constexpr int kMaxRequests = 100;   // on one connection

    // Takes the socket over.
    HttpExchange(QTcpSocket* socket, QObject* parent = nullptr);
    ~HttpExchange() override;

    // Called with the socket, taken back from this exchange, for a WebSocket upgrade.
    std::function<void(QTcpSocket*)> onUpgrade;
    // Called once when the exchange is over (it deletes itself later).
    std::function<void(HttpExchange*)> onFinished;

  private:
    void readRequests();
    bool answer(const http::RequestHead& head);  // false: the connection ends
    bool originAllowed(const http::RequestHead& head) const;
    void finish(QByteArray lastWords = {});

    QTcpSocket* socket_;
    QTimer headWait_;
    int requests_ = 0;
    bool finished_ = false;
};

}  // namespace web
