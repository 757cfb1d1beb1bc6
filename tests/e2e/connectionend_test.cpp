// What a player reads when his game ends or never starts, in the real window
// against real hosts: removed, host stopped, host vanished, nobody answering, and
// the game port taken by another program.
#include <gtest/gtest.h>

#include <QTcpServer>

#include "client/connectionwatch.h"
#include "client/startup.h"
#include "client/tchat.h"
#include "host/tserver.h"
#include "tests/client/windowfixture.h"
#include "tests/e2e/program.h"
#include "tests/support/eventloop.h"
#include "tests/support/peer.h"

using testsupport::waitUntil;

namespace {

// A port on 127.0.0.1 where nothing listens.
quint16 unusedPort() {
    // Listening on port 0 gets a free port from the system; the probe closes it when it goes out
    // of scope on return.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

}  // namespace

// Windows for joining or hosting a game; boxes collects the message boxes shown, which the tests
// compare.
class ConnectionEndTest : public WindowTest {
  protected:
    void joinAs(const QString& name, quint16 port) {
        createWindows({name, "127.0.0.1", "false"});
        w().startup().setGamePort(port);
        w().show();
    }
    bool loggedIn() {
        return waitUntil([&] { return chatLines().contains("You are Connected."); });
    }
    // The window closed, after exactly this one notice.
    void expectEndedWith(const QString& notice, int ms = 5000) {
        // The window must first close, then exactly one message box must have been shown, and with
        // this text; an extra or missing box fails.
        EXPECT_TRUE(waitUntil([&] { return !w().isVisible(); }, ms)) << "the window closes";
        EXPECT_EQ(boxes, QStringList{notice});
    }
};

TEST_F(ConnectionEndTest, ARemovedPlayerReadsWhyBeforeTheWindowCloses) {
    TServer server;  // in this process, as in the hosting player's copy
    server.startListening(0);
    joinAs("Bob", server.listeningPort());
    ASSERT_TRUE(loggedIn());
    // The server in this process ends Bob's connection from its own side.
    server.disconnectsock(1);
    expectEndedWith("The host removed you from the game.");
}

TEST_F(ConnectionEndTest, PlayersReadThatTheHostClosedWhenItsWindowClosesOrTheHostStops) {
    Program host("quivelo-host");
    const quint16 port = startHost(host);
    ASSERT_NE(port, 0);
    joinAs("Bob", port);
    ASSERT_TRUE(loggedIn());
    host.stop();
    expectEndedWith("The host has closed the game.");
    // Destroys the first window set, so that the hosting window below starts alone.
    set.reset();

    // A hosting window that closes says goodbye to everybody else.
    createWindows({"Ann", "127.0.0.1", "true"});
    // Port 0 lets the hosting window's server take a free port, read back through
    // set->windows.server->listeningPort().
    w().startup().setGamePort(0);
    w().show();
    ASSERT_TRUE(loggedIn());
    TestClient cat;
    ASSERT_TRUE(cat.connectTo(set->windows.server->listeningPort()));
    // Waiting for the login prompt proves cat is connected and taken in before the host window
    // closes.
    ASSERT_FALSE(cat.waitFor("CMD_sendlogininfo").isEmpty());
    w().close();
    // The windows are destroyed after close(), and only then is the goodbye checked, with its
    // reason "closed".
    set.reset();
    EXPECT_EQ(cat.waitFor("CMD_goodbye"), "CMD_goodbye+closed");
}

TEST_F(ConnectionEndTest, AHostThatVanishesIsNoticedByKeepaliveAndExplained) {
    // Creating the table doubles as the check that nft works here; otherwise the test is skipped.
    if (!enterPrivateNetwork() || shell("nft add table inet vanish") != 0)
        GTEST_SKIP() << "needs root, a network namespace and nftables";
    Program host("quivelo-host");
    const quint16 port = startHost(host);
    ASSERT_NE(port, 0);
    createWindows({"Bob", "127.0.0.1", "false"});
    // The keepalive is shortened so that the lost host is noticed within the 15 s wait below.
    w().connection().setKeepAlive(1, 1, 2);
    w().startup().setGamePort(port);
    w().show();
    ASSERT_TRUE(loggedIn());
    ASSERT_EQ(shell("nft add chain inet vanish out '{ type filter hook output priority 0; }'"), 0);
    // Dropping outgoing packets from the host's port silences the host while both sockets stay
    // open, so no close ever reaches the window and only its keepalive can find the loss.
    ASSERT_EQ(shell(QString("nft add rule inet vanish out tcp sport %1 drop").arg(port)), 0);
    expectEndedWith("The connection to the host was lost.", 15000);
}

TEST_F(ConnectionEndTest, AJoinThatIsRefusedSaysSoAndTheWindowStays) {
    // Nothing listens on this port, so the connection is refused at once: a chat line, no box, and
    // the window stays open.
    joinAs("Bob", unusedPort());
    EXPECT_TRUE(waitUntil([&] { return chatLines().contains("No game is hosted at 127.0.0.1."); }))
        << chatLines().join("\n").toStdString();
    EXPECT_TRUE(w().isVisible());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ConnectionEndTest, AJoinWhereNobodyAnswersGivesUpAndTheWindowStays) {
    if (!enterPrivateNetwork() || shell("nft add table inet silent") != 0)
        GTEST_SKIP() << "needs root, a network namespace and nftables";
    const quint16 port = unusedPort();
    ASSERT_EQ(shell("nft add chain inet silent out '{ type filter hook output priority 0; }'"), 0);
    // Outgoing packets to the port are dropped, so the connection attempt gets no answer at all
    // and ends only when the shortened connect timeout set below runs out.
    ASSERT_EQ(shell(QString("nft add rule inet silent out tcp dport %1 drop").arg(port)), 0);
    createWindows({"Bob", "127.0.0.1", "false"});
    w().connection().setConnectTimeout(500);
    w().startup().setGamePort(port);
    w().show();
    EXPECT_TRUE(waitUntil(
        [&] { return chatLines().contains("Could not reach a game at 127.0.0.1: no answer."); }));
    EXPECT_TRUE(w().isVisible());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ConnectionEndTest, APortTakenByAnotherProgramIsExplainedInFrontAndTheWindowStays) {
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::Any));
    // With no arguments the window tries to host on the game port, here the one held by the other
    // server.
    createWindows({});
    w().startup().setGamePort(other.serverPort());
    w().show();
    const QString why = QString(
                            "Another program is using port %1, so this copy cannot host a "
                            "game. Close the other copy of the game, or join a game instead.")
                            .arg(other.serverPort());
    EXPECT_EQ(boxes, QStringList{why});
    EXPECT_TRUE(w().isVisible());
    EXPECT_TRUE(w().JoinAGame1->isEnabled()) << "the player can join a game instead";
    // No connection may arrive, so the window did not join the other program's port in place of
    // hosting.
    EXPECT_FALSE(other.waitForNewConnection(200)) << "nothing connects to the other program";
}
