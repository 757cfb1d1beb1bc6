// The relay client against a real coturn in a network namespace of its own:
// allocation, players' connections handed over as plain pipes, refreshes past
// several lifetimes, and the ways an allocation is refused or lost.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTcpSocket>
#include <memory>

#include "net/tsock.h"
#include "net/turnrelay.h"
#include "tests/support/coturn.h"
#include "tests/support/eventloop.h"

using testsupport::Coturn;
using testsupport::waitUntil;

namespace {

struct Handed {
    int fd;
    QHostAddress peer;
    quint16 port;
};

class TurnRelayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testsupport::enterPrivateNetwork())
            GTEST_SKIP() << "needs root for a network namespace";
        QString why;
        ASSERT_TRUE(coturn.start(&why)) << why.toStdString();
    }

    std::unique_ptr<TurnRelay> relayFor(qint64 expiry) {
        const auto [user, password] = Coturn::credentials("table", expiry);
        auto r = std::make_unique<TurnRelay>("127.0.0.1", Coturn::kPort, user, password);
        QObject::connect(r.get(), &TurnRelay::lost, [this](const QString& w) { lost << w; });
        QObject::connect(r.get(), &TurnRelay::reported, [this](const QString& l) { lines << l; });
        r->onPeer = [this](int fd, const QHostAddress& peer, quint16 port) {
            handed.push_back({fd, peer, port});
        };
        return r;
    }
    std::unique_ptr<TurnRelay> allocatedRelay() {
        auto r = relayFor(QDateTime::currentSecsSinceEpoch() + 3600);
        r->start();
        EXPECT_TRUE(waitUntil([&] { return r->isAllocated() || !lost.isEmpty(); }))
            << coturn.log().toStdString();
        EXPECT_TRUE(r->isAllocated()) << lost.join('\n').toStdString();
        return r;
    }
    // A player's connection from `from` to the relayed address.
    std::unique_ptr<QTcpSocket> player(const char* from, const TurnRelay& relay) {
        auto s = std::make_unique<QTcpSocket>();
        EXPECT_TRUE(s->bind(QHostAddress(from), 0));
        s->connectToHost(relay.relayedAddress().host, relay.relayedAddress().port);
        return s;
    }

    Coturn coturn;
    QStringList lost, lines;
    std::vector<Handed> handed;
};

TEST_F(TurnRelayTest, APermittedPlayerGetsThroughForManyLifetimesAndOthersDoNot) {
    auto relay = allocatedRelay();
    ASSERT_TRUE(relay->isAllocated());
    EXPECT_EQ(relay->relayedAddress().host, QHostAddress("127.0.0.1"));
    EXPECT_GE(relay->relayedAddress().port, 49152);
    EXPECT_LE(relay->relayedAddress().port, 49300);
    // coturn grants the short lifetime only to the allocation (its refreshes get
    // ten minutes), so the first refresh must come in time.
    EXPECT_LE(relay->lifetime(), 4u);
    // 127.0.0.3 is announced first and then pushed out of the bounded list by later
    // players: the relay still holds his permission for minutes, so only our own
    // check keeps him out.
    relay->permit(QHostAddress("127.0.0.3"));
    relay->permit(QHostAddress("127.0.0.2"));
    for (int i = 1; i < TurnRelay::kMaxPermissions; ++i)
        relay->permit(QHostAddress(QString("127.0.1.%1").arg(i)));

    // Three first lifetimes of silence: only refreshes keep the allocation.
    testsupport::spin(3 * 4000 + 500);
    ASSERT_TRUE(relay->isAllocated()) << lost.join('\n').toStdString();
    EXPECT_TRUE(lost.isEmpty()) << lost.join('\n').toStdString();

    // The pushed-out one first, then the announced player, who speaks before anyone
    // answers: his first bytes must survive the bind and the handover.
    auto stranger = player("127.0.0.3", *relay);
    ASSERT_TRUE(waitUntil([&] { return !lines.isEmpty(); })) << coturn.log().toStdString();
    EXPECT_EQ(lines[0],
              "The relay offered a connection from 127.0.0.3, which the lobby did not announce; "
              "refused.");
    auto guest = player("127.0.0.2", *relay);
    ASSERT_TRUE(guest->waitForConnected(3000));
    guest->write("hello host");
    ASSERT_TRUE(waitUntil([&] { return !handed.empty(); })) << lines.join('\n').toStdString();
    testsupport::spin(500);
    ASSERT_EQ(handed.size(), 1u) << lines.join('\n').toStdString();
    EXPECT_EQ(handed[0].peer, QHostAddress("127.0.0.2"));
    EXPECT_EQ(handed[0].port, guest->localPort());

    TSock pipe;
    QByteArray atHost;
    pipe.OnRead = [&](TSock* s, int) { atHost += s->Receive(); };
    pipe.adoptHandle(handed[0].fd);
    ASSERT_TRUE(waitUntil([&] { return atHost == "hello host"; })) << atHost.toStdString();
    pipe.Send("hello guest");
    ASSERT_TRUE(waitUntil([&] { return guest->bytesAvailable() >= 11; }));
    EXPECT_EQ(guest->readAll(), "hello guest");

    // The same player again, from another port, while the first pipe still holds.
    auto second = player("127.0.0.2", *relay);
    ASSERT_TRUE(waitUntil([&] { return handed.size() == 2; })) << lines.join('\n').toStdString();
    EXPECT_EQ(handed[1].port, second->localPort());
    ::close(handed[1].fd);
    guest->write("still here");
    ASSERT_TRUE(waitUntil([&] { return atHost.endsWith("still here"); }));
    EXPECT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    // Nonces go stale every 3 s here: the refreshes and binds above got past that.
    EXPECT_TRUE(coturn.log().contains("error 438"));

    // Going, the relay client gives the allocation back at once.
    relay.reset();
    EXPECT_TRUE(waitUntil([&] { return coturn.log().contains("lifetime=0"); }));
}

TEST_F(TurnRelayTest, ExpiredCredentialsAreRefusedWithTheReason) {
    auto relay = relayFor(QDateTime::currentSecsSinceEpoch() - 60);
    relay->start();
    ASSERT_TRUE(waitUntil([&] { return !lost.isEmpty(); }));
    EXPECT_FALSE(relay->isAllocated());
    EXPECT_TRUE(lost[0].contains("401")) << lost[0].toStdString();
    EXPECT_TRUE(lost[0].contains("user name and password")) << lost[0].toStdString();
}

TEST_F(TurnRelayTest, ARelayThatDiesIsReportedLostOnce) {
    auto relay = allocatedRelay();
    ASSERT_TRUE(relay->isAllocated());
    coturn.kill();
    ASSERT_TRUE(waitUntil([&] { return !lost.isEmpty(); }));
    testsupport::spin(300);
    EXPECT_EQ(lost.size(), 1);
    EXPECT_TRUE(lost[0].contains("relay closed")) << lost[0].toStdString();
    EXPECT_FALSE(relay->isAllocated());
}

TEST_F(TurnRelayTest, NoRelayListeningIsReportedLost) {
    coturn.kill();
    auto relay = relayFor(QDateTime::currentSecsSinceEpoch() + 3600);
    relay->start();
    ASSERT_TRUE(waitUntil([&] { return !lost.isEmpty(); }));
    EXPECT_TRUE(lost[0].startsWith("cannot reach the relay")) << lost[0].toStdString();
}

}  // namespace
