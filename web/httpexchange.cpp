#include "web/httpexchange.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QUrl>

#include "net/requesthead.h"
#include "platform/socketcalls.h"
#include "web/siteresponse.h"

namespace web {

using http::HeadResult;
using http::HeadStatus;
using http::kMaxHead;
using http::readHead;
using http::RequestHead;

namespace {

// What the WebSocket side would refuse without a word: it gets a 400 here instead.
bool wellFormedUpgrade(const RequestHead& head) {
    const QByteArray key = head.header("sec-websocket-key");
    return head.version == "HTTP/1.1" && head.headerHas("upgrade", "websocket") &&
           head.headerHas("connection", "upgrade") &&
           head.header("sec-websocket-version") == "13" && key.size() == 24 &&
           QByteArray::fromBase64(key).size() == 16;
}

}  // namespace

HttpExchange::HttpExchange(QTcpSocket* socket, QObject* parent) : QObject(parent), socket_(socket) {
    socket_->setParent(this);
    headWait_.setSingleShot(true);
    headWait_.start(kHeadWaitMs);
    connect(&headWait_, &QTimer::timeout, this, [this] { finish(); });
    connect(socket_, &QTcpSocket::readyRead, this, &HttpExchange::readRequests);
    connect(socket_, &QTcpSocket::disconnected, this, [this] { finish(); });
    // The request may have arrived whole before the socket was ours.
    QMetaObject::invokeMethod(this, &HttpExchange::readRequests, Qt::QueuedConnection);
}

HttpExchange::~HttpExchange() = default;

void HttpExchange::readRequests() {
    while (!finished_ && socket_ && socket_->bytesAvailable() > 0) {
        const HeadResult r = readHead(socket_->peek(kMaxHead + 4));
        switch (r.status) {
            case HeadStatus::Incomplete:
                return;
            case HeadStatus::TooLarge:
                finish(errorResponse(431).bytes);
                return;
            case HeadStatus::Malformed:
                finish(errorResponse(400).bytes);
                return;
            case HeadStatus::Complete:
                if (!answer(r.head)) return;
                break;
        }
    }
}

bool HttpExchange::answer(const RequestHead& head) {
    if (head.method != "GET" && head.method != "HEAD") {
        finish(errorResponse(405).bytes);
        return false;
    }
    if (head.path == "/play") {
        if (!wellFormedUpgrade(head)) {
            finish(errorResponse(400).bytes);
        } else if (!originAllowed(head)) {
            finish(errorResponse(403).bytes);
        } else {
            // The WebSocket side reads the request itself.
            socket_->disconnect(this);
            socket_->setParent(nullptr);
            if (onUpgrade) onUpgrade(std::exchange(socket_, nullptr));
            finish();
        }
        return false;
    }
    socket_->skip(head.size);
    // A body would be read as the next request; no request of ours has one.
    const QByteArray length = head.header("content-length");
    const bool body =
        (!length.isEmpty() && length != "0") || !head.header("transfer-encoding").isEmpty();
    const Response response = siteResponse(head);
    if (response.close || body || ++requests_ >= kMaxRequests) {
        finish(response.bytes);
        return false;
    }
    socket_->write(response.bytes);
    headWait_.start(kHeadWaitMs);
    return true;
}

// A page elsewhere must not seat a visitor's browser at this table: a browser names
// the page's site in Origin, and it must be this host, as the browser reached it.
bool HttpExchange::originAllowed(const RequestHead& head) const {
    const QByteArray origin = head.header("origin");
    if (origin.isEmpty()) return true;  // not a browser's page: nothing to protect
    const QUrl url(QString::fromLatin1(origin), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "http" || url.host().isEmpty()) return false;
    const QString host = url.host().contains(':') ? "[" + url.host() + "]" : url.host();
    const QString authority = url.port() < 0 ? host : host + ":" + QString::number(url.port());
    return authority.compare(QString::fromLatin1(head.header("host")), Qt::CaseInsensitive) == 0;
}

void HttpExchange::finish(QByteArray lastWords) {
    if (std::exchange(finished_, true)) return;
    headWait_.stop();
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
        // A close with unread bytes would reset the connection and could take the
        // answer with it: say the last words, end our side, and drop what still
        // comes until the peer closes or the wait is over.
        QTcpSocket* s = std::exchange(socket_, nullptr);
        s->disconnect(this);
        s->setParent(QCoreApplication::instance());
        auto endOurSide = [s] {
            if (s->bytesToWrite() == 0) platform::finishSending(int(s->socketDescriptor()));
        };
        connect(s, &QTcpSocket::bytesWritten, s, endOurSide);
        connect(s, &QTcpSocket::readyRead, s, [s] { s->skip(s->bytesAvailable()); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QTimer::singleShot(kHeadWaitMs, s, [s] {
            s->abort();
            s->deleteLater();
        });
        s->skip(s->bytesAvailable());
        if (lastWords.isEmpty())
            endOurSide();
        else
            s->write(lastWords);
    }
    if (onFinished) onFinished(this);
    deleteLater();
}

}  // namespace web
