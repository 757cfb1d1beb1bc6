// The programs without a window: quivelo-host with computer players joining it.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTcpServer>
#include <array>
#include <csignal>

#include "host/tserver.h"
#include "tests/e2e/program.h"
#include "tests/support/eventloop.h"
#include "tests/support/peer.h"

using testsupport::waitUntil;

// Two bots play a full game through a real host, and both bots and the host must agree on who won.
TEST(HostAndBots, TwoBotsPlayAWholeGameToItsWinner) {
    Program host("quivelo-host");
    // A returned port of 0 means the host did not come up.
    const quint16 port = startHost(host);
    ASSERT_NE(port, 0);
    Program first("quivelo-bot"), second("quivelo-bot");
    first.start({"--port", QString::number(port), "--name", "Ann", "--start", "n"});
    ASSERT_TRUE(waitUntil([&] { return first.output().contains("Ann sits in seat 1"); }));
    // Ann starts at once against Vuzi; Bob then takes seat 2 over from the computer.
    second.start({"--port", QString::number(port), "--name", "Bob"});
    // Allows two minutes for a whole game; the second bot should end shortly after the first.
    ASSERT_TRUE(first.waitForExit(120000)) << first.output().toStdString();
    ASSERT_TRUE(second.waitForExit(10000));
    EXPECT_EQ(first.exitCode(), 0) << first.errors().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.errors().toStdString();
    const QString out = first.output();
    EXPECT_TRUE(out.contains("Ann started a game"));
    EXPECT_TRUE(
        out.contains(QRegularExpression("seat 1 \\(Ann\\): darts \\S+ \\S+ \\S+, score \\d+")));
    EXPECT_TRUE(out.contains(QRegularExpression("seat 2 \\(Bob\\): darts")));
    const QRegularExpressionMatch winner = QRegularExpression("winner: ([^\n]+)\n").match(out);
    ASSERT_TRUE(winner.hasMatch()) << out.toStdString();
    // A tie names both players joined by "and".
    EXPECT_TRUE(QStringList({"Ann", "Bob", "Ann and Bob"}).contains(winner.captured(1)))
        << winner.captured(1).toStdString();
    EXPECT_TRUE(QString(second.output()).contains("winner: " + winner.captured(1)));
    // The host logged both arrivals and the winner.
    EXPECT_TRUE(
        waitUntil([&] { return host.errors().contains(winner.captured(1).toUtf8() + " won"); }));
    EXPECT_TRUE(host.errors().contains("seat 1: Ann logged in"));
    EXPECT_TRUE(host.errors().contains("seat 2: Bob logged in"));
}

TEST(HostAndBots, HostEndsCleanlyOnTerminationSignals) {
    // Each signal gets a fresh host, since the first one has exited.
    for (int signal : {SIGINT, SIGTERM}) {
        Program host("quivelo-host");
        ASSERT_NE(startHost(host), 0);
        ::kill(pid_t(host.pid()), signal);
        ASSERT_TRUE(host.waitForExit(5000));
        EXPECT_EQ(host.exitCode(), 0);
    }
}

TEST(HostAndBots, HostThatCannotBindSaysSoAndExitsWithOne) {
    QTcpServer taken;
    // Listening on port 0 takes a free port, which then stays busy for the host.
    ASSERT_TRUE(taken.listen(QHostAddress::Any));
    Program host("quivelo-host");
    host.start({"--port", QString::number(taken.serverPort())});
    ASSERT_TRUE(host.waitForExit(5000));
    EXPECT_EQ(host.exitCode(), 1);
    EXPECT_TRUE(host.errors().contains("cannot listen on port")) << host.errors().toStdString();
    // The host's message must also carry the underlying socket error.
    EXPECT_TRUE(host.errors().contains("Listen - Error Binding Socket"));
}

TEST(HostAndBots, BotThatCannotConnectSaysSo) {
    QTcpServer probe;
    // Listening and then closing finds a port that nothing is listening on when the bot connects.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString port = QString::number(probe.serverPort());
    probe.close();
    Program bot("quivelo-bot");
    bot.start({"--port", port});
    ASSERT_TRUE(bot.waitForExit(5000));
    EXPECT_NE(bot.exitCode(), 0);
    EXPECT_TRUE(QString(bot.errors()).contains("cannot connect to 127.0.0.1:" + port))
        << bot.errors().toStdString();
}

TEST(HostAndBots, BotThatLosesTheHostSaysWhyInTheWindowsWords) {
    Program host("quivelo-host");
    const quint16 port = startHost(host);
    Program bot("quivelo-bot"), late("quivelo-bot");
    bot.start({"--port", QString::number(port)});
    ASSERT_TRUE(waitUntil([&] { return bot.output().contains("sits in seat 1"); }));
    // With the bot in seat 1, these eight clients fill the table; each has logged in once it is
    // sent CMD_sendlogininfo.
    std::array<TestClient, 8> others;
    for (TestClient& other : others)
        ASSERT_TRUE(other.connectTo(port) && !other.waitFor("CMD_sendlogininfo").isEmpty());
    late.start({"--port", QString::number(port)});
    ASSERT_TRUE(late.waitForExit(5000));
    // Exit code 5 stands for a full game here, and 4 below for a host that closed the game.
    EXPECT_EQ(late.exitCode(), 5);
    EXPECT_TRUE(late.errors().contains("quivelo-bot: Game is full\n"))
        << late.errors().toStdString();
    host.stop();
    ASSERT_TRUE(bot.waitForExit(5000));
    EXPECT_EQ(bot.exitCode(), 4);
    EXPECT_TRUE(bot.errors().contains("quivelo-bot: The host has closed the game.\n"))
        << bot.errors().toStdString();

    // Removed by the hosting player.
    TServer table;
    // Port 0 lets the server pick a free port, which listeningPort then reports.
    table.startListening(0);
    Program removed("quivelo-bot");
    const QStringList toTable{"--port", QString::number(table.listeningPort())};
    removed.start(toTable);
    ASSERT_TRUE(waitUntil([&] { return removed.output().contains("sits in seat 1"); }));
    // Drops the connection in seat 1, where the bot sits, as a host removing a player would.
    table.disconnectsock(1);
    ASSERT_TRUE(waitUntil([&] { return !removed.running(); }));
    EXPECT_TRUE(removed.errors().contains("quivelo-bot: The host removed you from the game.\n"))
        << removed.errors().toStdString();
}
