// What makes a table dependable: the host answers a client that asks whether it
// is there, takes back a player who returns with his seat key (even before his
// old connection is known to be dead). Keeping a removed player out is tested
// with the real programs (removal_test).
#include "tests/host/hostfixture.h"
#include "tests/support/eventloop.h"

using testsupport::waitUntil;

namespace {

// Logs in on a new connection and returns it with the seat key the host gave.
std::unique_ptr<TestClient> joinWithKey(quint16 port, const QString& name, QByteArray& key) {
    auto c = std::make_unique<TestClient>();
    EXPECT_TRUE(c->connectTo(port));
    const int seat = c->waitFor("CMD_sendlogininfo+").mid(18).toInt();
    c->send(loginMessage(seat, name));
    EXPECT_FALSE(c->waitFor("CMD_newplayerinfo+").isEmpty());
    key = c->waitFor(QString("CMD_seatkey+%1+").arg(seat).toUtf8()).mid(14);
    return c;
}

}  // namespace

TEST_F(HostTest, AReturningPlayerWithHisKeyReplacesHisOldConnectionMidTurn) {
    server.setComputerPlayInterval(60000);
    QByteArray annKey, bobKey;
    auto ann = joinWithKey(port, "ann", annKey);
    auto bob = joinWithKey(port, "bob", bobKey);
    EXPECT_NE(annKey, bobKey);
    seedPick(1);  // bob first
    ann->send("CMD_startgame+1+n");
    ASSERT_EQ(bob->waitFor("CMD_nextplayer"), "CMD_nextplayer+2");
    bob->send("CMD_throwdarts+2");
    ASSERT_FALSE(bob->waitFor("CMD_thedart").isEmpty());
    ann->takeNew(30);

    // Bob's program restarts while the host still holds his old connection open.
    TestClient again;
    ASSERT_TRUE(again.connectTo(port));
    ASSERT_EQ(again.waitFor("CMD_sendlogininfo"), "CMD_sendlogininfo+3");
    again.send("CMD_comeback+3+" + bobKey);
    again.send(loginMessage(3, "bob"));
    ASSERT_EQ(again.waitFor("CMD_sendlogininfo"), "CMD_sendlogininfo+2");
    ASSERT_TRUE(waitUntil([&] { return bob->closedByPeer(); })) << "the stale connection goes";
    again.send("CMD_comeback+2+" + bobKey);
    again.send(loginMessage(2, "bob"));
    ASSERT_FALSE(again.waitFor("CMD_newplayerinfo+2+bob").isEmpty()) << "not \"bob (3)\"";
    EXPECT_EQ(again.waitFor("CMD_nextplayer"), "CMD_nextplayer+2") << "his turn, still running";
    EXPECT_FALSE(again.waitFor("CMD_thedart").isEmpty()) << "with the dice he threw";
    again.send("CMD_autoplace+2");
    EXPECT_FALSE(ann->waitFor("CMD_endturn+2").isEmpty());
    for (const QByteArray& m : ann->messages())
        EXPECT_FALSE(m.startsWith("CMD_playerdisconnected")) << "nobody saw him leave";

    // A key the host never gave opens no seat.
    TestClient thief;
    ASSERT_TRUE(thief.connectTo(port));
    ASSERT_EQ(thief.waitFor("CMD_sendlogininfo"), "CMD_sendlogininfo+3");
    thief.send("CMD_comeback+3+" + QByteArray(32, 'a'));
    thief.send(loginMessage(3, "bob"));
    EXPECT_FALSE(thief.waitFor("CMD_newplayerinfo+3+bob (3)").isEmpty());
    EXPECT_FALSE(again.closedByPeer());
}

TEST_F(HostTest, TheHostAnswersWhoeverAsksForHisOwnSeatOnly) {
    auto ann = join("ann");
    auto bob = join("bob");
    std::vector<std::unique_ptr<TestClient>> others;
    for (int seat = 3; seat <= 5; ++seat)
        others.push_back(join(QString("spy%1").arg(seat)));
    TestClient spy;
    ASSERT_TRUE(spy.connectTo(port));
    spy.waitFor("CMD_sendlogininfo");
    spy.send("CMD_areyouthere+6");
    EXPECT_EQ(spy.waitFor("CMD_iamhere"), "CMD_iamhere+") << "even before a login";
    bob->send("CMD_areyouthere+1");
    EXPECT_TRUE(bob->waitFor("CMD_iamhere", 300).isEmpty()) << "not for another seat";
}
