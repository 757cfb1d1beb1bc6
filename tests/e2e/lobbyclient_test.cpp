// The lobby's clients as real programs against a lobby that speaks the protocol:
// the bot lists a lobby's tables and joins one by its code; the host announces its
// table, logs its link, and keeps the lobby's counts current. Each test runs in a
// network of its own.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTcpSocket>
#include <algorithm>
#include <memory>
#include <vector>

#include "tests/e2e/program.h"
#include "tests/support/eventloop.h"
#include "tests/support/fakelobby.h"

using testsupport::waitUntil;

namespace {

// Polls running() until the program has exited or ms have passed, so it returns false when the
// program is still running at the deadline, 15 s by default.
bool finished(Program& p, int ms = 15000) {
    return waitUntil([&] { return !p.running(); }, ms);
}

}  // namespace

TEST(LobbyClients, BotListsTheLobbysTablesOneTabSeparatedLineEach) {
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    FakeLobby lobby;
    // Answers only the exact list request and ignores every other message. Each entry's fields go
    // as code, address, port, a player count, a further count, state, kind and name.
    lobby.onMessage = [](QTcpSocket* peer, const QByteArray& m) {
        if (m != "LOBBY_list+") return;
        FakeLobby::send(
            peer, "LOBBY_entry",
            {"K7QX4M", "203.0.113.5", "7775", "2", "1", "playing", "direct", "Table on a+b"});
        FakeLobby::send(
            peer, "LOBBY_entry",
            {"ZZ2345", "2001:db8::7", "7000", "0", "0", "waiting", "relayed", "Caf\xe9"});
        // Closes the answer; its two fields are not checked here.
        FakeLobby::send(peer, "LOBBY_end", {"2", "0"});
    };
    Program bot("quivelo-bot");
    bot.start({"--lobby", "127.0.0.1:" + QString::number(lobby.port()), "--list"});
    ASSERT_TRUE(finished(bot));
    EXPECT_EQ(bot.exitCode(), 0) << bot.errors().toStdString();
    EXPECT_EQ(QString::fromUtf8(bot.output()),
              "K7QX4M\t203.0.113.5:7775\tTable on a+b\t2/4\t1\tplaying\tdirect\n"
              "ZZ2345\t[2001:db8::7]:7000\tCaf\u00e9\t0/4\t0\twaiting\trelayed\n");
    // The bot sent exactly one message to the lobby for a listing.
    ASSERT_EQ(lobby.heard.size(), 1);

    // No lobby there: said, and not a success.
    Program none("quivelo-bot");
    // Port 1 is used as a place where no lobby answers, so the bot must fail with a nonzero exit
    // and name the place it tried.
    none.start({"--lobby", "127.0.0.1:1", "--list"});
    ASSERT_TRUE(finished(none));
    EXPECT_NE(none.exitCode(), 0);
    EXPECT_TRUE(none.errors().contains("cannot ask the lobby at 127.0.0.1:1:"))
        << none.errors().toStdString();
}

TEST(LobbyClients, BotJoinsByCodeTheTableTheLobbyNamesAndSaysWhenItKnowsNone) {
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    Program host("quivelo-host");
    const quint16 port = startHost(host);
    ASSERT_NE(port, 0);
    FakeLobby lobby;
    // The port is captured so that the entry points at the real host started above. m.mid(11)
    // drops the 11 characters of "LOBBY_find+" and echoes back only the code asked for.
    lobby.onMessage = [port](QTcpSocket* peer, const QByteArray& m) {
        if (m == "LOBBY_find+K7QX4M")
            FakeLobby::send(peer, "LOBBY_entry",
                            {"K7QX4M", "127.0.0.1", QByteArray::number(port), "1", "0", "waiting",
                             "direct", "Table on test"});
        else if (m.startsWith("LOBBY_find+"))
            FakeLobby::send(peer, "LOBBY_unknown", {m.mid(11)});
    };
    const QString lobbyPlace = "127.0.0.1:" + QString::number(lobby.port());
    Program bot("quivelo-bot");
    // Codes are read without regard to case.
    bot.start({"--link", "quivelo://" + lobbyPlace + "/k7qx4m", "--name", "Coder"});
    ASSERT_TRUE(waitUntil([&] { return bot.output().contains("Coder sits in seat 1"); }, 15000))
        << bot.errors().toStdString();
    EXPECT_TRUE(waitUntil([&] { return host.errors().contains("seat 1: Coder logged in"); }));
    bot.stop();
    // A table's own link joins it directly.
    Program direct("quivelo-bot");
    // A link with no code after the place goes straight to the host's port and never asks the
    // lobby.
    direct.start({"--link", "quivelo://127.0.0.1:" + QString::number(port), "--name", "Linker"});
    EXPECT_TRUE(waitUntil([&] { return host.errors().contains("Linker logged in"); }))
        << direct.errors().toStdString();
    direct.stop();

    Program lost("quivelo-bot");
    lost.start({"--link", "quivelo://" + lobbyPlace + "/ABCDEF"});
    ASSERT_TRUE(finished(lost));
    // An unknown code must end the bot with exit code 6 and exactly the one error line below.
    EXPECT_EQ(lost.exitCode(), 6);
    EXPECT_EQ(QString(lost.errors()),
              "quivelo-bot: the lobby at " + lobbyPlace + " knows no table with the code ABCDEF\n");
    // lost was given no --name, so this checks that it never logged in at seat 1 under the
    // program's own name.
    EXPECT_FALSE(host.errors().contains("seat 1: quivelo-bot"));
}

TEST(LobbyClients, HostAnnouncesItsTableLogsTheLinkAndKeepsTheCountsCurrent) {
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    FakeLobby lobby;
    // Every announce gets code PQR234 and a reachable place, so the second host below is told the
    // same code and link.
    lobby.onMessage = [](QTcpSocket* peer, const QByteArray& m) {
        if (!m.startsWith("LOBBY_announce+")) return;
        FakeLobby::send(peer, "LOBBY_code", {"PQR234", "hush"});
        FakeLobby::send(peer, "LOBBY_reachable", {"127.0.0.1:1"});
    };
    Program host("quivelo-host");
    const quint16 port = startHost(
        host, {"--lobby", "127.0.0.1:" + QString::number(lobby.port()), "--name", "Club night"});
    ASSERT_NE(port, 0);
    // The link is built from the lobby's place and the code, not from the host's own port.
    const QString link = "quivelo://127.0.0.1:" + QString::number(lobby.port()) + "/PQR234";
    ASSERT_TRUE(waitUntil([&] {
        return host.errors().contains("quivelo-host: The lobby lists this table: " + link.toUtf8());
    })) << host.errors().toStdString();
    ASSERT_EQ(lobby.messages("LOBBY_announce").size(), 1);
    EXPECT_EQ(lobby.messages("LOBBY_announce")[0],
              "LOBBY_announce+" + QByteArray::number(port) + "+public++Club night");
    ASSERT_FALSE(lobby.messages("LOBBY_table").isEmpty());
    // The last count update heard before any player sits down, kept as the baseline.
    const QByteArray before = lobby.messages("LOBBY_table").last();

    // A player sits down: the lobby hears the new count within 2 s.
    Program bot("quivelo-bot");
    bot.start({"--port", QString::number(port), "--name", "Ann"});
    ASSERT_TRUE(waitUntil([&] { return bot.output().contains("Ann sits in seat 1"); }));
    // 2500 ms gives the promised 2 s a margin.
    ASSERT_TRUE(waitUntil([&] { return lobby.messages("LOBBY_table").last() != before; }, 2500));
    // Both updates must be LOBBY_table with a one-digit count, 0, and waiting. The count must grow
    // by one, for example from LOBBY_table+1+0+waiting to LOBBY_table+2+0+waiting.
    const QRegularExpressionMatch b =
        QRegularExpression("^LOBBY_table\\+(\\d)\\+0\\+waiting$").match(before);
    const QRegularExpressionMatch a = QRegularExpression("^LOBBY_table\\+(\\d)\\+0\\+waiting$")
                                          .match(lobby.messages("LOBBY_table").last());
    ASSERT_TRUE(b.hasMatch() && a.hasMatch()) << lobby.messages("LOBBY_table").last().toStdString();
    EXPECT_EQ(a.captured(1).toInt(), b.captured(1).toInt() + 1);
    bot.stop();

    // A private table says so, and is known by its code.
    Program quiet("quivelo-host");
    // Without --name the table is called "Table on …". Even with --no-announce the lobby must hear
    // a second announce, this one private.
    ASSERT_NE(startHost(quiet, {"--lobby", "127.0.0.1:" + QString::number(lobby.port()),
                                "--private", "--no-announce"}),
              0);
    EXPECT_TRUE(waitUntil([&] {
        return quiet.errors().contains("quivelo-host: The lobby knows this table by its code: " +
                                       link.toUtf8());
    })) << quiet.errors().toStdString();
    ASSERT_EQ(lobby.messages("LOBBY_announce").size(), 2);
    EXPECT_TRUE(lobby.messages("LOBBY_announce")[1].contains("+private++Table on "));
}

// The real lobby between a host and a bot: the host's table is listed with its
// code, and the bot finds it in the list and joins it by the code.
TEST(LobbyClients, HostListedByTheRealLobbyIsFoundAndJoinedByTheBot) {
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    Program lobby("quivelo-lobby");
    const quint16 lobbyPort = startLobby(lobby, {"--allow-private"});
    ASSERT_NE(lobbyPort, 0) << lobby.errors().toStdString();
    const QString lobbyPlace = "127.0.0.1:" + QString::number(lobbyPort);

    Program host("quivelo-host");
    const quint16 port = startHost(host, {"--lobby", lobbyPlace, "--name", "Club night"});
    ASSERT_NE(port, 0);
    QRegularExpressionMatch listed;
    ASSERT_TRUE(waitUntil([&] {
        // The code is six characters from 2–9 and A–Z without I, L and O, and the link's path is
        // that code.
        listed = QRegularExpression(
                     "The lobby lists this table: (quivelo://\\S+/([2-9A-HJKMNP-Z]{6}))\n")
                     .match(QString(host.errors()));
        return listed.hasMatch();
    })) << host.errors().toStdString();
    // The logged link's place must be the lobby's own place, followed by the code.
    EXPECT_EQ(listed.captured(1), "quivelo://" + lobbyPlace + "/" + listed.captured(2));

    Program list("quivelo-bot");
    list.start({"--lobby", lobbyPlace, "--list"});
    ASSERT_TRUE(finished(list));
    EXPECT_EQ(list.exitCode(), 0) << list.errors().toStdString();
    // Without the multiline option ^ and $ anchor the whole output, so the listing must be exactly
    // this one table's line.
    EXPECT_TRUE(QString(list.output())
                    .contains(QRegularExpression("^" + listed.captured(2) +
                                                 "\t127\\.0\\.0\\.1:" + QString::number(port) +
                                                 "\tClub night\t\\d/4\t0\twaiting\tdirect\n$")))
        << list.output().toStdString();

    Program bot("quivelo-bot");
    // The whole link is lower-cased to check that the real lobby also finds a code regardless of
    // case.
    bot.start({"--link", listed.captured(1).toLower(), "--name", "Stranger"});
    EXPECT_TRUE(waitUntil([&] { return host.errors().contains("Stranger logged in"); }, 15000))
        << bot.errors().toStdString();
    bot.stop();
}

// Twenty hosts at one address: the lobby lists eight and tells the others why. Then
// hundreds of connections from other addresses hold on in silence or knock over and
// over, and a player still gets the whole list.
TEST(LobbyClients, TwentyTablesFromOneAddressListEightAndAFloodLeavesTheListingAnswered) {
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    Program lobby("quivelo-lobby");
    const quint16 lobbyPort = startLobby(lobby, {"--allow-private"});
    ASSERT_NE(lobbyPort, 0) << lobby.errors().toStdString();
    const QString lobbyPlace = "127.0.0.1:" + QString::number(lobbyPort);

    std::vector<std::unique_ptr<Program>> hosts;
    for (int i = 0; i < 20; ++i) {
        hosts.push_back(std::make_unique<Program>("quivelo-host"));
        // Each host asks for port 0 and gets its own name, Table 0 to Table 19, so the listing can
        // be counted by name.
        hosts.back()->start({"--port", "0", "--no-announce", "--lobby", lobbyPlace, "--name",
                             "Table " + QString::number(i)});
    }
    int listed = 0, refused = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Counts are reset on each poll because every host's whole log is read again.
            listed = refused = 0;
            for (auto& h : hosts) {
                const QByteArray said = h->errors();
                listed += said.contains("The lobby lists this table");
                refused += said.contains("The lobby lists at most 8 tables from one address.");
            }
            // Waits, for up to 60 s, until each of the 20 hosts has logged being either listed or
            // refused.
            return listed + refused == 20;
        },
        60000))
        << listed << " listed, " << refused << " refused";
    EXPECT_EQ(listed, 8);

    // Thirty addresses of the machine's loopback each hold sixteen silent
    // connections, and one more address knocks four hundred times.
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    // Binding to a given loopback address before connecting makes the lobby see the connection
    // come from that address. Keeping the socket in flood holds the connection open for the rest
    // of the test.
    auto knock = [&](const QString& from) {
        auto s = std::make_unique<QTcpSocket>();
        s->bind(QHostAddress(from));
        s->connectToHost(QHostAddress::LocalHost, lobbyPort);
        flood.push_back(std::move(s));
    };
    for (int a = 0; a < 30; ++a)
        for (int i = 0; i < 16; ++i)
            knock("127.0.1." + QString::number(a + 1));
    for (int i = 0; i < 400; ++i)
        knock("127.0.2.1");
    // Runs the event loop for half a second so the flood's connections get under way before the
    // listing is asked for.
    testsupport::spin(500);

    Program list("quivelo-bot");
    list.start({"--lobby", lobbyPlace, "--list"});
    ASSERT_TRUE(finished(list));
    EXPECT_EQ(list.exitCode(), 0) << list.errors().toStdString();
    // Exactly the eight listed tables must come back, one line each, all of them named "Table …".
    EXPECT_EQ(list.output().count('\n'), 8) << list.output().toStdString();
    EXPECT_EQ(list.output().count("\tTable "), 8);
}
