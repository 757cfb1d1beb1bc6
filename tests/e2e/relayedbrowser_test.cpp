// A browser that reaches a table only through a TURN relay (a real coturn, in a
// network of the test's own) gets the page and sits at the table, as one on the
// game port itself would.
#include <QDateTime>
#include <QTcpSocket>
#include <QWebSocket>

#include "host/relayseating.h"
#include "tests/host/hostfixture.h"
#include "tests/support/coturn.h"
#include "tests/support/eventloop.h"
#include "web/webfront.h"

using testsupport::Coturn;
using testsupport::waitUntil;

namespace {

// Enters a network namespace of its own before coturn starts and before HostTest::SetUp, so the
// relay and the host's server both run inside it; without root the test is skipped instead of
// failing.
class RelayedBrowser : public HostTest {
  protected:
    void SetUp() override {
        if (!testsupport::enterPrivateNetwork())
            GTEST_SKIP() << "needs root for a network namespace";
        QString why;
        ASSERT_TRUE(coturn.start(&why)) << why.toStdString();
        HostTest::SetUp();
    }
    Coturn coturn;
};

TEST_F(RelayedBrowser, GetsThePageAndSitsAtTheTable) {
    WebFront front(server);
    RelaySeating seating(server);
    turn::Address relayed;
    // RelaySeating reports the relay's address and port through allocated; the test waits below
    // until the port is no longer 0.
    QObject::connect(&seating, &RelaySeating::allocated, [&](const QHostAddress& a, quint16 p) {
        relayed = {a, p};
    });
    seating.permit(QHostAddress("127.0.0.2"));
    seating.permit(QHostAddress("127.0.0.1"));  // QWebSocket cannot pick its source address
    // Credentials good for an hour from now, long past the end of the test.
    const auto [user, password] =
        Coturn::credentials("table", QDateTime::currentSecsSinceEpoch() + 3600);
    seating.start("127.0.0.1", Coturn::kPort, user, password);
    ASSERT_TRUE(waitUntil([&] { return relayed.port != 0; }));

    QTcpSocket page;
    ASSERT_TRUE(page.bind(QHostAddress("127.0.0.2"), 0));
    page.connectToHost(relayed.host, relayed.port);
    page.write("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QByteArray got;
    // The server answers with Connection: close, so the reply is complete once the socket is
    // unconnected; the readAll after the wait takes bytes that arrived after the last check.
    waitUntil([&] {
        got += page.readAll();
        return page.state() == QAbstractSocket::UnconnectedState;
    });
    got += page.readAll();
    EXPECT_TRUE(got.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8"))
        << got.left(200).toStdString();

    QStringList saw;
    QWebSocket ws;
    QObject::connect(&ws, &QWebSocket::textMessageReceived,
                     [&](const QString& m) { saw.append(m); });
    // The websocket goes to the same relayed port as the page, on its /play path.
    ws.open(QUrl(QString("ws://127.0.0.1:%1/play").arg(relayed.port)));
    ASSERT_TRUE(waitUntil([&] { return !saw.isEmpty(); })) << log.join('\n').toStdString();
    // The table's first word to seat 1 is its login request.
    EXPECT_TRUE(saw[0].startsWith("CMD_sendlogininfo+1")) << saw[0].toStdString();
    ws.sendTextMessage("CMD_logininfo+1+2.0.10+Zoë");
    // The login is complete when the server shows the name given in the answer.
    ASSERT_TRUE(waitUntil([&] { return server.player(1).name == "Zoë"; }))
        << log.join('\n').toStdString();
    // The seat is logged as coming from the websocket's own address.
    EXPECT_TRUE(log.contains("seat 1: connection from 127.0.0.1")) << log.join('\n').toStdString();
}

}  // namespace
