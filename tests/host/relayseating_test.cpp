// Players who reach a table only through a TURN relay (a real coturn, in a network
// of the test's own): seated like any other, under their own addresses.
#include <QDateTime>
#include <cstdlib>

#include "host/relayseating.h"
#include "tests/host/hostfixture.h"
#include "tests/support/coturn.h"
#include "tests/support/eventloop.h"

using testsupport::Coturn;
using testsupport::waitUntil;

class RelaySeatingTest : public HostTest {
  protected:
    void SetUp() override {
        if (!testsupport::enterPrivateNetwork())
            GTEST_SKIP() << "needs root for a network namespace";
        QString why;
        ASSERT_TRUE(coturn.start(&why)) << why.toStdString();
        HostTest::SetUp();
    }
    // Logs in through the relay from `from`.
    std::unique_ptr<TestClient> arrive(const char* from, const QString& name) {
        auto c = std::make_unique<TestClient>();
        EXPECT_TRUE(c->socket().bind(QHostAddress(from), 0));
        EXPECT_TRUE(c->connectTo(relayed.host, relayed.port)) << from;
        const QByteArray seat = c->waitFor("CMD_sendlogininfo+").mid(18);
        if (!seat.isEmpty()) c->send(loginMessage(seat.toInt(), name));
        return c;
    }

    Coturn coturn;
    turn::Address relayed;
};

TEST_F(RelaySeatingTest,
       PermittedPlayersAreSeatedUnderTheirOwnAddressesAndANewRelayKeepsTheirPermissions) {
    RelaySeating seating(server);
    QStringList lost;
    QObject::connect(&seating, &RelaySeating::lost, [&](const QString& w) { lost << w; });
    QObject::connect(&seating, &RelaySeating::allocated, [&](const QHostAddress& a, quint16 p) {
        relayed = {a, p};
    });
    seating.permit(QHostAddress("127.0.0.2"));
    const auto [user, password] =
        Coturn::credentials("table", QDateTime::currentSecsSinceEpoch() + 3600);
    seating.start("127.0.0.1", Coturn::kPort, user, password);
    ASSERT_TRUE(waitUntil([&] { return relayed.port != 0; })) << lost.join('\n').toStdString();

    auto ann = arrive("127.0.0.2", "Ann");
    ASSERT_FALSE(ann->waitFor("CMD_newplayerinfo+1+Ann").isEmpty()) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("seat 1: connection from 127.0.0.2")) << log.join('\n').toStdString();

    // The relay goes, and with it the pipes through it: the host hears Ann leave.
    // A new allocation (the lobby's next credentials) keeps the permissions.
    coturn.kill();
    ASSERT_TRUE(waitUntil([&] { return !lost.isEmpty(); }));
    EXPECT_EQ(seating.relay(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return log.contains("seat 1: Ann left"); }))
        << log.join('\n').toStdString();
    ASSERT_TRUE(coturn.start(nullptr));
    relayed = {};
    seating.start("127.0.0.1", Coturn::kPort, user, password);
    ASSERT_TRUE(waitUntil([&] { return relayed.port != 0; }));
    log.clear();
    auto bea = arrive("127.0.0.2", "Bea");
    ASSERT_FALSE(bea->waitFor("CMD_newplayerinfo+1+Bea").isEmpty()) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("seat 1: connection from 127.0.0.2")) << log.join('\n').toStdString();

    // A removed player is kept out by his own address, though every relayed connection
    // reaches the host from the relay's; another player through it still sits down.
    // (Addresses off loopback: a bar covers all of loopback.)
    ASSERT_EQ(std::system("ip addr add 10.9.0.2/32 dev lo && ip addr add 10.9.0.3/32 dev lo"), 0);
    seating.permit(QHostAddress("10.9.0.2"));
    seating.permit(QHostAddress("10.9.0.3"));
    bea.reset();
    ASSERT_TRUE(waitUntil([&] { return log.contains("seat 1: Bea left"); }));
    auto dee = arrive("10.9.0.2", "Dee");
    ASSERT_TRUE(waitUntil([&] { return log.contains("seat 1: Dee logged in"); }))
        << log.join('\n').toStdString();
    server.disconnectsock(1);
    ASSERT_TRUE(waitUntil([&] { return log.contains("seat 1: Dee left"); }));
    auto again = arrive("10.9.0.2", "Dee");
    EXPECT_TRUE(waitUntil([&] {
        return !log.filter("refused a connection from 10.9.0.2").isEmpty();
    })) << log.join('\n').toStdString();
    auto cai = arrive("10.9.0.3", "Cai");
    EXPECT_TRUE(waitUntil([&] { return log.contains("seat 1: Cai logged in"); }))
        << log.join('\n').toStdString();
}
