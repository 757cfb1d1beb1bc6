/*
 * Sorts each connection the server accepts: game traffic becomes a SockConnection, and a browser's
 * socket handle becomes an HttpExchange. An upgrade request at /play is recorded in upgrades_
 * under its peer address and port, then given to the QWebSocketServer. When that server reports a
 * finished handshake, seatBrowsers finds the record by the same key and seats a WebConnection with
 * the host. The constructor takes over server_.onAccepted.
 */
#include "web/webfront.h"

#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include "host/sockconnection.h"
#include "host/tserver.h"
#include "platform/socketcalls.h"
#include "web/connectionsorter.h"
#include "web/httpexchange.h"
#include "web/webconnection.h"

// The web client's files live in this library's resources.
static void initSite() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in a function at global scope.
    Q_INIT_RESOURCE(site);
}

namespace {

constexpr int kHandshakeMs = 10000;

// Address and port joined with '#', so two connections from one machine get different keys by
// their ports.
QString peerKey(const QHostAddress& address, quint16 port) {
    return address.toString() + "#" + QString::number(port);
}

}  // namespace

WebFront::WebFront(TServer& server, QObject* parent)
    : QObject(parent),
      server_(server),
      sorter_(new web::ConnectionSorter(
          [this](TSock* sock, const QString& address) {
              server_.adopt(new SockConnection(sock, address));
          },
          [this](int fd, const QString& address) { serveBrowser(fd, address); }, this)),
      webSockets_(new QWebSocketServer("Quivelo", QWebSocketServer::NonSecureMode, this)) {
    initSite();
    webSockets_->setHandshakeTimeout(std::chrono::milliseconds(kHandshakeMs));
    connect(webSockets_, &QWebSocketServer::newConnection, this, &WebFront::seatBrowsers);
    server_.onAccepted = [this](TSock* sock, const QString& address) {
        sorter_->sort(sock, address);
    };
}

WebFront::~WebFront() {
    // Cleared so neither the server nor an exchange still alive calls back into this object.
    server_.onAccepted = nullptr;
    for (web::HttpExchange* e : exchanges_)
        e->onFinished = nullptr;
}

void WebFront::serveBrowser(int fd, const QString& address) {
    auto* socket = new QTcpSocket;
    // No socket owns the handle yet, so it is closed here by hand.
    if (!socket->setSocketDescriptor(fd)) {
        platform::closeSocket(fd);
        delete socket;
        return;
    }
    if (exchanges_.size() >= kMaxExchanges) {
        // Already out of the list, so its onFinished must not remove it again.
        web::HttpExchange* oldest = exchanges_.takeFirst();
        oldest->onFinished = nullptr;
        oldest->deleteLater();
    }
    auto* exchange = new web::HttpExchange(socket, this);
    exchanges_.append(exchange);
    exchange->onFinished = [this](web::HttpExchange* e) { exchanges_.removeOne(e); };
    exchange->onUpgrade = [this, fd, address](QTcpSocket* s) {
        // Handshakes that never finished leave their entries behind for a while only.
        for (auto it = upgrades_.begin(); it != upgrades_.end();)
            it = it->until.hasExpired() ? upgrades_.erase(it) : std::next(it);
        if (upgrades_.size() >= kMaxUpgrades) {
            s->abort();
            s->deleteLater();
            return;
        }
        // The entry lives one second past the handshake timeout, so a late handshake still finds
        // it.
        upgrades_.insert(peerKey(s->peerAddress(), s->peerPort()),
                         {s, fd, address, QDeadlineTimer(kHandshakeMs + 1000)});
        webSockets_->handleConnection(s);
    };
}

void WebFront::seatBrowsers() {
    while (QWebSocket* ws = webSockets_->nextPendingConnection()) {
        // Same key as in onUpgrade, so each WebSocket meets the TCP socket, handle and address it
        // came with.
        const auto it = upgrades_.constFind(peerKey(ws->peerAddress(), ws->peerPort()));
        if (it == upgrades_.cend()) {  // cannot happen: every upgrade came through here
            ws->abort();
            ws->deleteLater();
            continue;
        }
        const Upgrade u = *it;
        upgrades_.erase(it);
        server_.adopt(new web::WebConnection(ws, u.socket, u.fd, u.address));
    }
}
