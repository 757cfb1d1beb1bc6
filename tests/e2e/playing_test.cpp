// Playing with others in the real window against real hosts: joining a game that
// runs, and what a player reads when his game ends or never starts (removed, host
// stopped, host vanished or frozen, nobody answering, the game port taken).
#include <gtest/gtest.h>

#include <signal.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QtTest/QTest>

#include "client/connectionwatch.h"
#include "client/startup.h"
#include "client/tchat.h"
#include "host/tserver.h"
#include "tests/client/windowfixture.h"
#include "tests/e2e/program.h"
#include "tests/support/eventloop.h"
#include "tests/support/peer.h"

using testsupport::waitUntil;

// Each test joins as Bob through the window, then checks what the window shows, or which message
// boxes the fixture has collected in `boxes`.
class PlayingTest : public WindowTest {
  protected:
    // Joins as Bob; `setUp` runs on the window before it connects.
    void join(quint16 port, const std::function<void()>& setUp = {}) {
        // Drops the windows of an earlier join, so one test can join several times in turn.
        set.reset();
        // Boxes from an earlier join would break the exact one-box comparison in expectEndedWith.
        boxes.clear();
        createWindows({"Bob", "127.0.0.1", "false"});
        // The port must be set before show(), because the window connects when shown.
        w().startup().setGamePort(port);
        if (setUp) setUp();
        w().show();
    }
    bool loggedIn() {
        return waitUntil([&] { return chatLines().contains("You are Connected."); });
    }
    // An ended game means both that the window closed and that exactly one box, `notice`, was
    // shown.
    void expectEndedWith(const QString& notice, int ms = 5000) {
        EXPECT_TRUE(waitUntil([&] { return !w().isVisible(); }, ms)) << "the window closes";
        EXPECT_EQ(boxes, QStringList{notice});
    }
    // A failed join keeps the window open with the reason in the chat, and shows no box.
    void expectStaysWith(const QString& line) {
        EXPECT_TRUE(waitUntil([&] { return chatLines().contains(line); }))
            << chatLines().join('\n').toStdString();
        EXPECT_TRUE(w().isVisible() && boxes.isEmpty());
    }
};

TEST_F(PlayingTest, ARemovedPlayerAndThePlayersOfAHostThatEndsReadWhy) {
    TestClient cat;
    {
        // Leaving this scope destroys the server, which is what sends cat its goodbye below.
        TServer server;  // in this process, as in the hosting player's copy
        server.startListening(0);
        join(server.listeningPort());
        ASSERT_TRUE(loggedIn());
        // Seated before the removal: afterwards this address is kept out.
        ASSERT_TRUE(cat.connectTo(server.listeningPort()));
        ASSERT_FALSE(cat.waitFor("CMD_sendlogininfo").isEmpty());
        // The test expects this to remove Bob, whose window then reports the removal.
        server.disconnectsock(1);
        expectEndedWith("The host removed you from the game.");
    }  // the hosting copy's host ends with its window
    EXPECT_EQ(cat.waitFor("CMD_goodbye"), "CMD_goodbye+closed");
    Program host("quivelo-host");
    join(startHost(host));
    ASSERT_TRUE(loggedIn());
    // Program::stop sends SIGTERM, so the host ends in order and can tell its players it closed.
    host.stop();
    expectEndedWith("The host has closed the game.");
}

TEST_F(PlayingTest, AHostThatVanishesIsNoticedByKeepaliveAndExplained) {
    if (!enterPrivateNetwork() || shell("nft add table inet vanish") != 0)
        GTEST_SKIP() << "needs root, a network namespace and nftables";
    Program host("quivelo-host");
    const quint16 port = startHost(host);
    // The shortened keepalive times let the loss be found within the 15 s wait below.
    join(port, [&] { w().connection().setKeepAlive(1, 1, 2); });
    ASSERT_TRUE(loggedIn());
    ASSERT_EQ(shell("nft add chain inet vanish out '{ type filter hook output priority 0; }'"), 0);
    // Dropping the host's outgoing packets leaves the connection open with no reset, so only the
    // keepalive can notice that the host is gone.
    ASSERT_EQ(shell(QString("nft add rule inet vanish out tcp sport %1 drop").arg(port)), 0);
    expectEndedWith("The connection to the host was lost.", 15000);
}

TEST_F(PlayingTest, AJoinThatIsRefusedOrUnansweredSaysSoAndTheWindowStays) {
    // Listening and then closing yields a free port where a connection is refused at once.
    QTcpServer probe;  // a port where nothing listens
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    join(port);
    expectStaysWith(QString("No game is hosted at 127.0.0.1:%1.").arg(port));
    EXPECT_EQ(w().control<QLabel>("label_turn")->text(), "Not connected.");

    // The refused case above has already run when this skip is taken.
    if (!enterPrivateNetwork() || shell("nft add table inet silent") != 0)
        GTEST_SKIP() << "needs root, a network namespace and nftables";
    join(7775);  // the game's own port goes without saying
    // At the default port the message leaves the port number out.
    expectStaysWith("No game is hosted at 127.0.0.1.");
    ASSERT_EQ(shell("nft add chain inet silent out '{ type filter hook output priority 0; }'"), 0);
    // Dropping outgoing packets to the port means a connect gets neither an answer nor a refusal.
    // The 500 ms connect timeout below ends the wait quickly.
    ASSERT_EQ(shell(QString("nft add rule inet silent out tcp dport %1 drop").arg(port)), 0);
    join(port, [&] { w().connection().setConnectTimeout(500); });
    expectStaysWith(QString("Could not reach a game at 127.0.0.1:%1: no answer.").arg(port));
}

TEST_F(PlayingTest, APortTakenByAnotherProgramIsExplainedAndTheWindowStays) {
    QTcpServer other;
    // Listening on every address takes the port that the window wants to host on.
    ASSERT_TRUE(other.listen(QHostAddress::Any));
    createWindows({});
    w().startup().setGamePort(other.serverPort());
    w().show();
    EXPECT_EQ(boxes, QStringList{QString("Another program is using port %1, so this copy cannot "
                                         "host a game. Close the other copy of the game, or join "
                                         "a game instead.")
                                     .arg(other.serverPort())});
    EXPECT_TRUE(w().isVisible());
    // The window must not take the taken port for its own host and connect to it.
    EXPECT_FALSE(other.waitForNewConnection(200)) << "nothing connects to the other program";
}

TEST_F(PlayingTest, AWindowJoiningDuringAnotherPlayersTurnThrowsOnItsOwnTurn) {
    Program host("quivelo-host");
    const quint16 port = startHost(host);
    ASSERT_NE(port, 0);
    TestClient ann;
    ASSERT_TRUE(ann.connectTo(port));
    // Ann is given seat 1 by the host, so seat 2 below is the one Bob takes.
    ASSERT_EQ(ann.waitFor("CMD_sendlogininfo"), "CMD_sendlogininfo+1");
    ann.send("CMD_logininfo+1+2.0.10+Ann");
    ann.send("CMD_startgame+1+n");
    // Vuzi may have the first turn; Ann's comes next at the latest.
    ASSERT_FALSE(ann.waitFor("CMD_nextplayer+1", 10000).isEmpty());

    // Bob takes seat 2 from Vuzi while Ann has yet to throw.
    createWindows({"Bob", "127.0.0.1", "false"});
    w().startup().setGamePort(port);
    w().show();
    // Login must be complete before the turn label means anything.
    ASSERT_TRUE(waitUntil([&] { return state().loggedin; }));
    EXPECT_TRUE(waitUntil([&] { return text("label_turn") == "Ann's turn."; }))
        << "a newcomer is told whose turn it is: " << text("label_turn").toStdString();
    ann.send("CMD_throwdarts+1");
    ann.send("CMD_autoplace+1");
    // The host moving to seat 2 is the start of Bob's turn.
    ASSERT_FALSE(ann.waitFor("CMD_nextplayer+2").isEmpty());
    ASSERT_TRUE(waitUntil([&] { return text("label_turn") == "Your Turn."; }));
    ASSERT_TRUE(visible("button_throwdarts"));
    // Autoplace appears only after the darts are thrown.
    EXPECT_FALSE(visible("button_autoplace"));

    QTest::mouseClick(w().control<QWidget>("button_throwdarts"), Qt::LeftButton);
    // Ann receiving the dart shows that the click reached the host and was relayed to the table.
    EXPECT_FALSE(ann.waitFor("CMD_thedart").isEmpty()) << host.errors().toStdString();
    ASSERT_TRUE(waitUntil([&] { return visible("button_autoplace"); }));
    QTest::mouseClick(w().control<QWidget>("button_autoplace"), Qt::LeftButton);
    EXPECT_FALSE(ann.waitFor("CMD_endturn+2+").isEmpty()) << "Bob's turn is played to its end";
}

TEST_F(PlayingTest, AHostFrozenTwoSecondsAfterTheLoginIsNoticed) {
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root and a network namespace";
    Program host("quivelo-host");
    // Questions as often as ever, but a shorter silence judged: seconds, not a minute.
    join(startHost(host),
         [&] { w().connection().liveness().setTimes(HostLiveness::kAskMs, 3000); });
    ASSERT_TRUE(loggedIn());
    // Freezing after two seconds checks a host that falls silent once play has settled, not during
    // the login.
    testsupport::spin(2000);
    ::kill(pid_t(host.pid()), SIGSTOP);
    QPointer<QMessageBox> box;
    const bool noticed = waitUntil(
        [&] { return (box = w().findChild<QMessageBox*>("hostSilentBox")) && box->isVisible(); },
        HostLiveness::kAskMs + 5000);
    ::kill(pid_t(host.pid()), SIGCONT);
    ASSERT_TRUE(noticed);
    EXPECT_EQ(box->text(), HostLiveness::kText);
}

TEST_F(PlayingTest, ABrowserPlayerAndTheWindowAtOneTableSeeEachOtherAndChatBothWays) {
    if (!enterPrivateNetwork() || !QFile::exists("/usr/bin/chromedriver"))
        GTEST_SKIP() << "needs root, a network namespace and chromium-driver";
    Program host("quivelo-host");
    const quint16 port = startHost(host);
    join(port);
    ASSERT_TRUE(loggedIn());

    // The browser player: Chromium driven by a script that reports what it saw.
    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start(
        "/usr/bin/python3",
        {QUIVELO_SOURCE_DIR "/tests/web/browser_peer.py", QString("http://127.0.0.1:%1/").arg(port),
         "Zoë", "Bob", "Grüße vom Browser", "Bob chats: Hallo aus dem Fenster, café"});
    ASSERT_TRUE(browser.waitForStarted());
    ASSERT_TRUE(
        waitUntil([&] { return chatLines().contains("Zoë chats: Grüße vom Browser"); }, 40000))
        << chatLines().join('\n').toStdString() << browser.readAll().toStdString();
    EXPECT_TRUE(waitUntil([&] {
        for (int seat = 2; seat <= 4; ++seat)
            if (text(QString("label_playername%1").arg(seat)) == "Zoë") return true;
        return false;
    })) << "the window shows the browser player on a card";

    // Typed into the window's own chat line, as a player types.
    auto* line = w().control<QLineEdit>("mychat");
    line->setFocus();
    QTest::keyClicks(line, "Hallo aus dem Fenster, caf");
    // The é is sent as a key event carrying its text, as a keyboard with that key would send it.
    QTest::sendKeyEvent(QTest::Click, line, Qt::Key_Eacute, QString("é"), Qt::NoModifier);
    QTest::keyClick(line, Qt::Key_Return);
    // The browser script ending with status 0 is the test's pass condition for what the browser
    // saw.
    ASSERT_TRUE(waitUntil([&] { return browser.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(browser.exitCode(), 0) << browser.readAll().toStdString();
}
