// A player who joins a running game in a real window, against the real quivelo-host
// and a scripted first player: the newcomer must be able to play his own turn.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "client/startup.h"
#include "client/tchat.h"
#include "tests/client/windowfixture.h"
#include "tests/e2e/program.h"
#include "tests/support/eventloop.h"
#include "tests/support/peer.h"

using testsupport::waitUntil;

class LateJoinTest : public WindowTest {};

TEST_F(LateJoinTest, AWindowJoiningDuringAnotherPlayersTurnThrowsOnItsOwnTurn) {
    Program host("quivelo-host");
    const quint16 port = startHost(host);
    ASSERT_NE(port, 0);
    TestClient ann;
    ASSERT_TRUE(ann.connectTo(port));
    ASSERT_EQ(ann.waitFor("CMD_sendlogininfo"), "CMD_sendlogininfo+1");
    ann.send("CMD_logininfo+1+2.0.10+Ann");
    ann.send("CMD_startgame+1+n");
    // Vuzi may have the first turn; Ann's comes next at the latest.
    ASSERT_FALSE(ann.waitFor("CMD_nextplayer+1", 10000).isEmpty());

    // Bob takes seat 2 from Vuzi while Ann has yet to throw.
    createWindows({"Bob", "127.0.0.1", "false"});
    w().startup().setGamePort(port);
    w().show();
    ASSERT_TRUE(waitUntil([&] { return state().loggedin; }));
    EXPECT_TRUE(waitUntil([&] { return text("label_turn") == "Ann's turn."; }))
        << "a newcomer is told whose turn it is: " << text("label_turn").toStdString();
    ann.send("CMD_throwdarts+1");
    ann.send("CMD_autoplace+1");
    ASSERT_FALSE(ann.waitFor("CMD_nextplayer+2").isEmpty());
    ASSERT_TRUE(waitUntil([&] { return text("label_turn") == "Your Turn."; }));
    ASSERT_TRUE(visible("button_throwdarts"));
    EXPECT_FALSE(visible("button_autoplace"));

    QTest::mouseClick(w().control<QWidget>("button_throwdarts"), Qt::LeftButton);
    EXPECT_FALSE(ann.waitFor("CMD_thedart").isEmpty()) << host.errors().toStdString();
    ASSERT_TRUE(waitUntil([&] { return visible("button_autoplace"); }));
    QTest::mouseClick(w().control<QWidget>("button_autoplace"), Qt::LeftButton);
    EXPECT_FALSE(ann.waitFor("CMD_endturn+2+").isEmpty()) << "Bob's turn is played to its end";
}
