// Browsers at the table, over real TCP to a real host with its web front: hostile
// visitors get short answers and go, while the game client and the browser at the
// table play on; names and chat keep their accents both ways.
#include <QTcpSocket>
#include <QWebSocket>
#include <memory>

#include "net/protocol.h"
#include "tests/host/hostfixture.h"
#include "tests/support/eventloop.h"
#include "web/webfront.h"

using testsupport::spin;
using testsupport::waitUntil;

namespace {

class BrowserSeat : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        front = std::make_unique<WebFront>(server);
    }

    // Sends raw bytes on a new connection; returns what came back before the close.
    QByteArray exchange(const QByteArray& bytes, int ms = 3000) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (!s.waitForConnected(ms)) return {};
        s.write(bytes);
        QByteArray got;
        waitUntil(
            [&] {
                got += s.readAll();
                return s.state() == QAbstractSocket::UnconnectedState;
            },
            ms);
        return got + s.readAll();
    }

    // A browser's WebSocket to /play, connected (or not, within 3 s).
    std::unique_ptr<QWebSocket> browser(QStringList* received) {
        auto ws = std::make_unique<QWebSocket>();
        QObject::connect(ws.get(), &QWebSocket::textMessageReceived,
                         [received](const QString& m) { received->append(m); });
        ws->open(QUrl(QString("ws://127.0.0.1:%1/play").arg(port)));
        waitUntil([&] { return ws->state() == QAbstractSocket::ConnectedState; }, 3000);
        return ws;
    }

    static bool closes(QWebSocket& ws, int ms = 3000) {
        return waitUntil([&] { return ws.state() == QAbstractSocket::UnconnectedState; }, ms);
    }

    std::unique_ptr<WebFront> front;
};

bool has(const QStringList& list, const QString& prefix) {
    return std::any_of(list.begin(), list.end(),
                       [&](const QString& m) { return m.startsWith(prefix); });
}

TEST_F(BrowserSeat, HostileVisitorsGoWhileTheTablePlaysOnWithAccentsBothWays) {
    auto anna = join("Anna");  // a game client of the plain protocol, greeted as ever

    // The page, as the browser gets it; its script logs in with this host's version.
    const QByteArray close = " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const QByteArray page = exchange("GET /" + close);
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8"));
    EXPECT_TRUE(page.contains("Content-Security-Policy: default-src 'self'\r\n"));
    EXPECT_TRUE(exchange("GET /protocol.js" + close)
                    .contains(QByteArray("VERSION = \"") + protocol::kVersion + "\""));

    // HTTP that is not ours to serve: each gets its status and the connection ends.
    const QByteArray big = "GET / HTTP/1.1\r\nX-Pad: " + QByteArray(9000, 'a') + "\r\n\r\n";
    EXPECT_TRUE(exchange(big).startsWith("HTTP/1.1 431 "));
    EXPECT_TRUE(exchange("POST / HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 405 "));
    EXPECT_TRUE(exchange("GET /../etc/passwd HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 404 "));
    const QByteArray upgrade = "GET /play HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                               "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Version: 13\r\n";
    EXPECT_TRUE(exchange(upgrade + "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                   "Origin: http://elsewhere.example\r\n\r\n")
                    .startsWith("HTTP/1.1 403 "));
    const QByteArray noKey = exchange(upgrade + "\r\n");
    EXPECT_TRUE(noKey.startsWith("HTTP/1.1 400 ")) << noKey.toStdString();  // no key

    // Idle visitors: a partial request line is taken for a game client after the
    // short wait; heads that never end are held only up to the front's limit.
    TestClient partial;
    ASSERT_TRUE(partial.connectTo(port));
    partial.socket().write("GE");
    EXPECT_FALSE(partial.waitFor("CMD_sendlogininfo+", 2000).isEmpty());
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < WebFront::kMaxExchanges + 8; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, port);
        idle.back()->write("GET / HTTP/1.1\r\n");
    }
    spin(800);
    EXPECT_LE(front->exchanges(), WebFront::kMaxExchanges);

    // WebSockets that break the rules are closed.
    QStringList ignored;
    auto binary = browser(&ignored);
    binary->sendBinaryMessage("CMD_areyouthere+3");
    EXPECT_TRUE(closes(*binary));
    auto oversized = browser(&ignored);
    oversized->sendTextMessage(QString(300 * 1024, 'x'));
    EXPECT_TRUE(closes(*oversized));
    auto flood = browser(&ignored);
    ASSERT_EQ(flood->state(), QAbstractSocket::ConnectedState);
    for (int i = 0; i < 2000; ++i)
        flood->sendTextMessage("CMD_areyouthere+4");
    EXPECT_TRUE(closes(*flood, 5000));

    // The table is as it was: Anna is answered, and a browser sits and chats with her.
    anna->takeNew();
    anna->send("CMD_areyouthere+1");
    EXPECT_FALSE(anna->waitFor("CMD_iamhere").isEmpty());
    QStringList zoeSaw;
    auto zoe = browser(&zoeSaw);
    ASSERT_TRUE(waitUntil([&] { return has(zoeSaw, "CMD_sendlogininfo+"); }));
    const int seat = zoeSaw.last().section('+', 1).toInt();
    zoe->sendTextMessage(QString("CMD_logininfo+%1+2.0.10+Zoë").arg(seat));
    ASSERT_TRUE(waitUntil([&] { return has(zoeSaw, "CMD_existingplayers+1+Anna"); }));
    EXPECT_FALSE(
        anna->waitFor("CMD_newplayerinfo+" + QByteArray::number(seat) + "+Zo\xEB").isEmpty());
    zoe->sendTextMessage(QString("CMD_chat+%1+Grüße, €5").arg(seat));
    EXPECT_FALSE(anna->waitFor("CMD_chat+Zo\xEB chats: Gr\xFC\xDF"
                               "e, \x80"
                               "5")
                     .isEmpty());
    anna->send("CMD_chat+1+caf\xE9");
    EXPECT_TRUE(waitUntil([&] { return zoeSaw.contains("CMD_chat+Anna chats: café"); }));
    EXPECT_TRUE(has(zoeSaw, "CMD_seatkey+"));
}

}  // namespace
