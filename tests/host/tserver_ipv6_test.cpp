// The host over IPv6: the same seats, limits and log as over IPv4, on one listener.

#include "tests/host/hostfixture.h"
#include "tests/support/eventloop.h"
#include "tests/support/peer.h"

using testsupport::spin;
using testsupport::waitUntil;

TEST_F(HostTest, PlayersOverIpv6AndIpv4ShareOneTableUnderTheSameLimits) {
    if (!hasIpv6Loopback()) GTEST_SKIP() << "no IPv6 loopback here";
    server.setLoginTimeout(300);
    TestClient ann;
    ASSERT_TRUE(ann.connectTo(QHostAddress(QHostAddress::LocalHostIPv6), port));
    ASSERT_EQ(ann.waitFor("CMD_sendlogininfo+"), "CMD_sendlogininfo+1");
    ann.send(loginMessage(1, "ann"));
    ASSERT_FALSE(ann.waitFor("CMD_newplayerinfo+1+").isEmpty());
    auto bob = join("bob");  // over IPv4
    EXPECT_TRUE(log.contains("seat 1: connection from ::1"));
    EXPECT_TRUE(log.contains("seat 2: connection from 127.0.0.1"))
        << "an IPv4 peer of the one listener reads dotted";

    // Chat both ways.
    ann.takeNew(30);
    ann.send("CMD_chat+1+hi|clLime");
    EXPECT_EQ(bob->waitFor("CMD_chat"), "CMD_chat+ann chats: hi|clLime");
    bob->send("CMD_chat+2+ho|clLime");
    EXPECT_EQ(ann.waitFor("CMD_chat+bob"), "CMD_chat+bob chats: ho|clLime");

    // The chat allowance holds over IPv6: "hi" was the first of five at once.
    bob->takeNew(30);
    ann.socket().write(lines("CMD_chat+1+la|clWhite", 12));
    spin(300);
    EXPECT_EQ(bob->takeNew().count("CMD_chat+ann chats: la|clWhite"), 4);
    EXPECT_EQ(ann.takeNew().count("CMD_chat+Too many lines; wait a moment.|clSilver"), 1);

    // So does the login time limit.
    TestClient silent;
    ASSERT_TRUE(silent.connectTo(QHostAddress(QHostAddress::LocalHostIPv6), port));
    ASSERT_EQ(silent.waitFor("CMD_sendlogininfo+"), "CMD_sendlogininfo+3");
    ASSERT_TRUE(waitUntil([&] { return silent.closedByPeer(); }));
    EXPECT_TRUE(log.contains("seat 3: no login within 10 s, closing the connection"));

    // And the bound on waiting messages closes an IPv6 flood.
    ann.socket().write(lines("CMD_chat+1+spam|clRed", 150));
    ASSERT_TRUE(waitUntil([&] { return ann.closedByPeer(); }));
    EXPECT_EQ(bob->waitFor("CMD_playerdisconnected+1+"), "CMD_playerdisconnected+1+ann");
    EXPECT_TRUE(log.contains("seat 1: more than 100 messages waiting, closing the connection"));
    EXPECT_FALSE(bob->closedByPeer());
}
