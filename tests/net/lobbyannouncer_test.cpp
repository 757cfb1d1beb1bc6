// A host's announcer against a lobby that speaks the protocol: what it announces,
// what the player reads, and a code kept across a lost connection.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "net/lobbyannouncer.h"
#include "tests/support/eventloop.h"
#include "tests/support/fakelobby.h"

using testsupport::waitUntil;

namespace {
// The secret the lobby hands out with the code; every later announce in this test must carry it in
// the fourth field so the lobby can give the same code back.
const QByteArray kSecret = "s3cr3t-0123456789";
}

// One announcer is taken through a first announce, merged count updates, a port change and a
// dropped connection, against a lobby that answers every announce the same way.
TEST(LobbyAnnouncer, AnnouncesKeepsItsCodeAcrossADropAndSendsCountsWhenTheyChange) {
    FakeLobby lobby;
    // Each announce, first or repeated, gets the same code, secret and reachable reply, so a
    // reconnect finds the code unchanged.
    lobby.onMessage = [](QTcpSocket* peer, const QByteArray& m) {
        if (m.startsWith("LOBBY_announce+")) {
            FakeLobby::send(peer, "LOBBY_code", {"K7QX4M", kSecret});
            FakeLobby::send(peer, "LOBBY_reachable", {"127.0.0.1:7000"});
        }
    };
    // The third argument true makes the announce say "public"; the second test passes false and
    // gets "private".
    LobbyAnnouncer announcer("127.0.0.1", lobby.port(), true, "Table on a+b");
    // Short retry delays let the reconnect after the abort below happen well inside waitUntil's
    // wait.
    announcer.setRetryMs(50, 200);
    QStringList lines;
    QObject::connect(&announcer, &LobbyAnnouncer::reported, [&](const QString& l) { lines << l; });
    // Counts given before start go out after the first announce: 1, 0 and false read as
    // "1+0+waiting" below.
    announcer.setTable({1, 0, false});
    announcer.start(7000);

    const QString listed =
        "The lobby lists this table: quivelo://127.0.0.1:" + QString::number(lobby.port()) +
        "/K7QX4M";
    // The "lists this table" line needs both replies; its link is the lobby's host and port
    // followed by the code.
    ASSERT_TRUE(waitUntil([&] { return lines.contains(listed); }))
        << lines.join('\n').toStdString();
    EXPECT_EQ(announcer.code(), "K7QX4M");
    ASSERT_EQ(lobby.messages("LOBBY_announce").size(), 1);
    // The first time without a secret; the name's "+" goes as it is, in the last field.
    EXPECT_EQ(lobby.messages("LOBBY_announce")[0], "LOBBY_announce+7000+public++Table on a+b");
    ASSERT_TRUE(waitUntil([&] { return !lobby.messages("LOBBY_table").isEmpty(); }));
    EXPECT_EQ(lobby.messages("LOBBY_table").last(), "LOBBY_table+1+0+waiting");

    // Counts that change twice in a moment reach the lobby once, within a second,
    // as they are at the end.
    QElapsedTimer changed;
    // Times from the first of the two changes, so the single message they produce must come within
    // 1.5 s.
    changed.start();
    announcer.setTable({2, 0, false});
    // Only this final state may reach the lobby; the intermediate 2+0 must never be sent on its
    // own.
    announcer.setTable({2, 1, true});
    ASSERT_TRUE(waitUntil([&] { return lobby.messages("LOBBY_table").size() == 2; }));
    EXPECT_LE(changed.elapsed(), 1500);
    EXPECT_EQ(lobby.messages("LOBBY_table").last(), "LOBBY_table+2+1+playing");
    // A quiet 1.2 s must add no message, which shows counts go out when they change and not on a
    // timer.
    testsupport::spin(1200);
    EXPECT_EQ(lobby.messages("LOBBY_table").size(), 2) << "nothing changed, nothing sent";

    // The router's outside port: announced again on the same connection.
    announcer.setPort(7100);
    // The second announce uses the secret learned from the first reply and still goes over the one
    // connection.
    ASSERT_TRUE(waitUntil([&] { return lobby.messages("LOBBY_announce").size() == 2; }));
    EXPECT_EQ(lobby.messages("LOBBY_announce")[1],
              "LOBBY_announce+7100+public+" + kSecret + "+Table on a+b");
    EXPECT_EQ(lobby.connections.size(), 1);

    // The lobby goes away and comes back: the announcer connects again and asks for
    // its code with the secret, and the counts follow at once.
    lobby.connections.last()->abort();
    ASSERT_TRUE(waitUntil([&] { return lobby.messages("LOBBY_announce").size() == 3; }));
    EXPECT_EQ(lobby.connections.size(), 2);
    EXPECT_EQ(lobby.messages("LOBBY_announce")[2],
              "LOBBY_announce+7100+public+" + kSecret + "+Table on a+b");
    // The counts must come after the re-announce and over the newest connection, although setTable
    // was not called again.
    ASSERT_TRUE(waitUntil([&] {
        return !lobby.heard.isEmpty() && lobby.heard.last().from == lobby.connections.last() &&
               lobby.heard.last().message.startsWith("LOBBY_table+");
    }));
    EXPECT_EQ(lobby.heard.last().message, "LOBBY_table+2+1+playing");
    // The single drop is reported once, with the lobby's address in the text.
    EXPECT_TRUE(lines.filter("Cannot reach the lobby at 127.0.0.1:").size() == 1)
        << lines.join('\n').toStdString();
    // The link survives because the lobby handed back the same code on reconnect.
    EXPECT_EQ(announcer.link(), "quivelo://127.0.0.1:" + QString::number(lobby.port()) + "/K7QX4M");
}

// The lobby's second reply follows the reachable flag, so the player-facing line can be checked
// for each case.
TEST(LobbyAnnouncer, TellsThePlayerWhatTheLobbySaysOfAPrivateOrUnreachableTable) {
    FakeLobby lobby;
    bool reachable = true;
    lobby.onMessage = [&](QTcpSocket* peer, const QByteArray& m) {
        if (!m.startsWith("LOBBY_announce+")) return;
        FakeLobby::send(peer, "LOBBY_code", {"abcdef", "x"});
        FakeLobby::send(peer, reachable ? "LOBBY_reachable" : "LOBBY_unreachable",
                        {"192.0.2.7:7775"});
    };
    LobbyAnnouncer announcer("127.0.0.1", lobby.port(), false, "Mine");
    announcer.setRetryMs(50, 400);
    QStringList lines;
    QObject::connect(&announcer, &LobbyAnnouncer::reported, [&](const QString& l) { lines << l; });
    announcer.start(7775);
    ASSERT_TRUE(waitUntil([&] { return !lines.isEmpty(); }));
    // A private table gets the "knows this table by its code" wording, and the lobby's lowercase
    // "abcdef" is shown uppercased.
    EXPECT_EQ(lines.last(), "The lobby knows this table by its code: quivelo://127.0.0.1:" +
                                QString::number(lobby.port()) + "/ABCDEF");
    EXPECT_EQ(lobby.messages("LOBBY_announce")[0], "LOBBY_announce+7775+private++Mine");

    // Flipping the flag before the re-announce makes the lobby answer with unreachable.
    reachable = false;
    announcer.setPort(7776);
    ASSERT_TRUE(waitUntil([&] { return lines.size() == 2; }));
    EXPECT_EQ(lines.last(),
              "The lobby could not reach this table: friends on the internet cannot join it.");

    // A refusal is the lobby's own words.
    lobby.onMessage = [](QTcpSocket* peer, const QByteArray&) {
        // The lobby refuses and hangs up on every message from now on, so the announcer keeps
        // retrying and keeps being refused.
        FakeLobby::send(peer, "LOBBY_refused",
                        {"The lobby lists at most 8 tables from one address."});
        peer->disconnectFromHost();
    };
    announcer.setPort(7777);
    ASSERT_TRUE(waitUntil([&] { return lines.size() >= 3; }));
    EXPECT_EQ(lines[2], "The lobby lists at most 8 tables from one address.");
    // Asked again and refused again: the player's chat does not fill with it.
    const qsizetype tries = lobby.connections.size();
    // Two further connections prove the announcer retried at least twice; the line count must
    // still be 3.
    ASSERT_TRUE(waitUntil([&] { return lobby.connections.size() > tries + 1; }, 10000));
    EXPECT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
}

TEST(LobbyAnnouncer, DropsALobbyWhoseMessageRunsPastTheLimit) {
    FakeLobby lobby;
    LobbyAnnouncer announcer("127.0.0.1", lobby.port(), true, "T");
    // Minute-long retries keep the announcer from reconnecting, so the closed state seen below is
    // the drop itself.
    announcer.setRetryMs(60000, 60000);
    announcer.start(7775);
    ASSERT_TRUE(waitUntil([&] { return !lobby.messages("LOBBY_announce").isEmpty(); }));
    QTcpSocket* peer = lobby.connections.first();
    // 1,024 bytes pass, unfinished as they are; one more is too many.
    peer->write("LOBBY_code+" + QByteArray(1024 - 11, 'A'));
    testsupport::spin(200);
    EXPECT_EQ(peer->state(), QAbstractSocket::ConnectedState);
    peer->write("A");
    EXPECT_TRUE(waitUntil([&] { return peer->state() != QAbstractSocket::ConnectedState; }));
    // The oversized message was never read as a code.
    EXPECT_TRUE(announcer.code().isEmpty());
}

TEST(LobbyAnnouncer, PassesOnOnlyWellFormedRelayOffersAndABoundedNumberOfPermits) {
    FakeLobby lobby;
    LobbyAnnouncer announcer("127.0.0.1", lobby.port(), true, "T");
    QStringList offers;
    QObject::connect(&announcer, &LobbyAnnouncer::relayOffered,
                     [&](const QString& host, quint16 port, const QString& user,
                         const QString& password, const QHostAddress& from) {
                         offers << QStringList{host, QString::number(port), user, password,
                                               from.toString()}
                                       .join(' ');
                     });
    QStringList asks;
    QObject::connect(&announcer, &LobbyAnnouncer::permitAsked,
                     [&](const QString& ticket, const QHostAddress& address) {
                         asks << ticket + ' ' + address.toString();
                     });
    announcer.start(7775);
    ASSERT_TRUE(waitUntil([&] { return !lobby.messages("LOBBY_announce").isEmpty(); }));
    QTcpSocket* peer = lobby.connections.first();
    // One byte over the credential limit, so this offer must be dropped.
    const QByteArray longPassword(LobbyAnnouncer::kMaxCredential + 1, 'p');
    // Fields are host, port, from-address, user, password; the first four tuples each break one
    // rule (port 0, bad address, space in host, long password) and only the last is passed on.
    for (const QList<QByteArray>& f : QList<QList<QByteArray>>{
             {"relay.example.org", "0", "", "1:K7QX4M", "pw"},
             {"relay.example.org", "3478", "not an address", "1:K7QX4M", "pw"},
             {"relay example", "3478", "", "1:K7QX4M", "pw"},
             {"relay.example.org", "3478", "", "1:K7QX4M", longPassword},
             {"relay.example.org", "3478", "203.0.113.9", "1:K7QX4M", "a+b/c="}})
        FakeLobby::send(peer, "LOBBY_relay", f);
    // A non-numeric ticket and a non-address are both dropped, which is why the first ask seen is
    // ticket 1.
    FakeLobby::send(peer, "LOBBY_permit", {"x1", "198.51.100.4"});
    FakeLobby::send(peer, "LOBBY_permit", {"1", "nowhere"});
    // Five more tickets than the limit are sent; only the first kMaxPermitsAsked may reach
    // permitAsked.
    for (int i = 1; i <= LobbyAnnouncer::kMaxPermitsAsked + 5; ++i)
        FakeLobby::send(peer, "LOBBY_permit", {QByteArray::number(i), "198.51.100.4"});
    ASSERT_TRUE(waitUntil([&] { return asks.size() == LobbyAnnouncer::kMaxPermitsAsked; }));
    // Gives any extra offer or ask time to arrive before the exact counts are checked.
    testsupport::spin(100);
    EXPECT_EQ(offers, QStringList{"relay.example.org 3478 1:K7QX4M a+b/c= 203.0.113.9"});
    EXPECT_EQ(asks.size(), LobbyAnnouncer::kMaxPermitsAsked);
    EXPECT_EQ(asks.first(), "1 198.51.100.4");

    // Answered tickets go back to the lobby once; unknown ones not at all.
    announcer.answerPermit("1", true);
    announcer.answerPermit("1", false);
    announcer.answerPermit("2", false);
    announcer.answerPermit("999", true);
    announcer.announceRelayed(QHostAddress("203.0.113.9"), 50000);
    // A direct announce sends both relay fields empty, as "LOBBY_relayed++".
    announcer.announceDirect();
    ASSERT_TRUE(waitUntil([&] { return lobby.messages("LOBBY_relayed").size() == 2; }));
    EXPECT_EQ(lobby.messages("LOBBY_permitted"), QList<QByteArray>{"LOBBY_permitted+1"});
    EXPECT_EQ(lobby.messages("LOBBY_notpermitted"), QList<QByteArray>{"LOBBY_notpermitted+2"});
    EXPECT_EQ(lobby.messages("LOBBY_relayed"),
              (QList<QByteArray>{"LOBBY_relayed+203.0.113.9+50000", "LOBBY_relayed++"}));
}
