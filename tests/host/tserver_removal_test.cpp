// A removal keeps out the removed player at every address he may come back from,
// and nobody else: real TCP in a network of the test's own, whose loopback also
// carries two IPv6 networks.
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/host/hostfixture.h"
#include "tests/support/eventloop.h"

class RemovalTest : public HostTest {
  protected:
    void SetUp() override {
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0 ||
            std::system("ip link set lo up && ip addr add fd77::1/64 dev lo && "
                        "ip addr add fd77::2/64 dev lo && ip addr add fd78::1/64 dev lo && "
                        "ip addr add fd78::2/64 dev lo") != 0)
            GTEST_SKIP() << "needs root and ip(8) for a network namespace";
        HostTest::SetUp();
    }
    // Connects from `address` (its own source on the loopback) and logs in, with
    // a seat key first when one is given.
    std::unique_ptr<TestClient> arrive(const char* address, const QByteArray& key = {}) {
        auto c = std::make_unique<TestClient>();
        EXPECT_TRUE(c->connectTo(QHostAddress(address), port)) << address;
        const QByteArray seat = c->waitFor("CMD_sendlogininfo+").mid(18);
        if (!key.isEmpty()) c->send("CMD_comeback+" + seat + "+" + key);
        c->send(loginMessage(seat.toInt(), address));
        return c;
    }
};

TEST_F(RemovalTest, AHousemateClaimsHerHeldSeatWhileTheRemovedPlayerStaysOutEverywhere) {
    auto ann = arrive("fd78::1");
    auto bob = arrive("127.0.0.1");
    auto cat = arrive("127.0.0.1");  // Bob's housemate
    const QByteArray key = cat->waitFor("CMD_seatkey+3+").mid(14);
    auto dan = arrive("fd77::1");
    ASSERT_FALSE(ann->waitFor("CMD_newplayerinfo+4+").isEmpty());
    ann->send("CMD_startgame+1+n");
    ASSERT_FALSE(ann->waitFor("CMD_startgame").isEmpty());

    // Cat's program dies mid-game, so her seat waits for her; then Bob is removed.
    cat->socket().abort();
    ASSERT_FALSE(ann->waitFor("CMD_playerdisconnected+3+").isEmpty());
    server.disconnectsock(2);
    EXPECT_EQ(bob->waitFor("CMD_goodbye"), "CMD_goodbye+removed");
    cat = arrive("127.0.0.1", key);
    ASSERT_FALSE(cat->waitFor("CMD_sendlogininfo+3").isEmpty()) << log.join('\n').toStdString();
    cat->send(loginMessage(3, "Cat"));  // in her own seat again
    EXPECT_FALSE(cat->waitFor("CMD_newplayerinfo+3+Cat").isEmpty());

    // Bob, with a key of his own making, over ::1 or his old address; then anybody in
    // Dan's /64.
    server.disconnectsock(4);
    for (const char* address : {"::1", "127.0.0.1", "fd77::2"}) {
        auto again = arrive(address, QByteArray(TServer::kSeatKeyChars, 'a'));
        EXPECT_EQ(again->waitFor("CMD_goodbye"), "CMD_goodbye+barred") << address;
        EXPECT_TRUE(testsupport::waitUntil([&] { return again->closedByPeer(); })) << address;
    }
    EXPECT_FALSE(arrive("fd78::2")->waitFor("CMD_newplayerinfo+").isEmpty()) << "another network";
}
