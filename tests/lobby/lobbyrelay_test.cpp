// A table the lobby cannot reach, made reachable through the relay the lobby names:
// the real lobby in this process with its relay at 127.0.0.1, where a listener of
// the test stands in for the table's relayed address; hosts and players over real TCP.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "lobby/lobbyserver.h"
#include "net/lobbyannouncer.h"
#include "net/lobbyquery.h"
#include "tests/lobby/lobbypeers.h"
#include "tests/support/eventloop.h"
#include "tests/support/peer.h"

namespace {

const QByteArray kSecret = "relay-secret-4f1c";
constexpr int kPermitWaitMs = 600;

std::unique_ptr<LobbyServer> startRelayingLobby() {
    LobbyServer::Options options;
    options.allowPrivate = true;
    options.relayHost = "127.0.0.1";
    options.relayPort = 3478;
    options.relaySecret = kSecret;
    options.permitWaitMs = kPermitWaitMs;
    auto lobby = std::make_unique<LobbyServer>(options);
    EXPECT_TRUE(lobby->listen(0));
    return lobby;
}

// base64(HMAC-SHA1(secret, user)) as openssl computes it.
QByteArray opensslPassword(const QByteArray& user) {
    QProcess openssl;
    openssl.start("openssl", {"dgst", "-sha1", "-hmac", QString::fromLatin1(kSecret), "-binary"});
    if (!openssl.waitForStarted()) return {};
    openssl.write(user);
    openssl.closeWriteChannel();
    openssl.waitForFinished();
    return openssl.readAllStandardOutput().toBase64();
}

// The ticket of the lobby's LOBBY_permit to `host`, after checking the player's address.
QByteArray permitTicket(TestClient& host) {
    const QList<QByteArray> f = host.waitFor("LOBBY_permit+").split('+');
    return f.size() == 3 && f[2] == "127.0.0.1" ? f[1] : QByteArray();
}

}  // namespace

TEST(LobbyRelay, OffersTheRelayTakesOnlyItsAddressAndLetsInWhomTheHostAdmits) {
    const auto lobby = startRelayingLobby();
    TestClient host;
    ASSERT_TRUE(host.connectTo(lobby->port()));
    ASSERT_FALSE(host.waitFor("LOBBY_hello+1").isEmpty());
    const quint16 wall = deadPort();
    host.send("LOBBY_announce+" + QByteArray::number(wall) + "+public++Behind a wall");
    const QList<QByteArray> coded = host.waitFor("LOBBY_code+").split('+');
    ASSERT_EQ(coded.size(), 3);
    const QByteArray code = coded[1];
    EXPECT_EQ(host.waitFor("LOBBY_"), "LOBBY_unreachable+127.0.0.1:" + QByteArray::number(wall));

    // The relay, where the check comes from, and credentials coturn takes.
    const QByteArray relay = host.waitFor("LOBBY_");
    ASSERT_TRUE(relay.startsWith("LOBBY_relay+127.0.0.1+3478+127.0.0.1+")) << relay.toStdString();
    const QByteArray credentials =
        relay.mid(qsizetype(strlen("LOBBY_relay+127.0.0.1+3478+127.0.0.1+")));
    const qsizetype plus = credentials.indexOf('+');
    const QByteArray user = credentials.left(plus);
    const QByteArray password = credentials.mid(plus + 1);
    const QList<QByteArray> userParts = user.split(':');
    ASSERT_EQ(userParts.size(), 2);
    EXPECT_EQ(userParts[1], code);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    EXPECT_GT(userParts[0].toLongLong(), now);
    EXPECT_LE(userParts[0].toLongLong(), now + 3600);
    EXPECT_EQ(password, opensslPassword(user));
    EXPECT_FALSE(relay.contains(kSecret));

    // Another address than the relay's is not taken, nor visited.
    FakeTable elsewhere(QHostAddress("127.0.0.2"));
    ASSERT_TRUE(elsewhere.listening);
    host.send("LOBBY_relayed+127.0.0.2+" + elsewhere.portText());
    EXPECT_EQ(host.waitFor("LOBBY_"), "LOBBY_unreachable+127.0.0.2:" + elsewhere.portText());
    EXPECT_EQ(elsewhere.visits, 0);

    // At the relay's address the table is checked, reached and listed as relayed.
    FakeTable relayed;
    host.send("LOBBY_relayed+127.0.0.1+" + relayed.portText());
    EXPECT_EQ(host.waitFor("LOBBY_"), "LOBBY_reachable+127.0.0.1:" + relayed.portText());
    EXPECT_EQ(relayed.visits, 1);
    TestClient player;
    ASSERT_TRUE(player.connectTo(lobby->port()));
    const QByteArray entry = "LOBBY_entry+" + code + "+127.0.0.1+" + relayed.portText() +
                             "+0+0+waiting+relayed+Behind a wall";
    EXPECT_EQ(entryOf(listing(player), code), entry);

    // Another table cannot take that address over.
    TestClient other;
    ASSERT_TRUE(other.connectTo(lobby->port()));
    other.send("LOBBY_announce+" + QByteArray::number(wall) + "+public++Copycat");
    ASSERT_FALSE(other.waitFor("LOBBY_relay+").isEmpty());
    other.send("LOBBY_relayed+127.0.0.1+" + relayed.portText());
    EXPECT_EQ(other.waitFor("LOBBY_"), "LOBBY_unreachable+127.0.0.1:" + relayed.portText());
    EXPECT_EQ(relayed.visits, 1);
    other.socket().abort();

    // A player's find waits until the host lets its address in.
    player.send("LOBBY_find+" + code.toLower());
    QByteArray ticket = permitTicket(host);
    ASSERT_FALSE(ticket.isEmpty());
    EXPECT_TRUE(player.takeNew(100).isEmpty());
    host.send("LOBBY_permitted+" + ticket);
    EXPECT_EQ(player.waitFor("LOBBY_"), entry);

    player.send("LOBBY_find+" + code);
    ticket = permitTicket(host);
    host.send("LOBBY_notpermitted+" + ticket);
    EXPECT_EQ(player.waitFor("LOBBY_"),
              "LOBBY_denied+" + code + "+The table's host did not let you in.");

    // Only the table's own host answers for it; a silent host is waited for a while.
    TestClient stranger;
    ASSERT_TRUE(stranger.connectTo(lobby->port()));
    player.send("LOBBY_find+" + code);
    ticket = permitTicket(host);
    stranger.send("LOBBY_permitted+" + ticket);
    const QByteArray late = player.waitFor("LOBBY_", kPermitWaitMs * 4);
    EXPECT_TRUE(late.startsWith("LOBBY_denied+" + code + "+The table's host did not answer"))
        << late.toStdString();
    host.send("LOBBY_permitted+" + ticket);  // too late: nothing comes of it
    EXPECT_TRUE(player.takeNew(100).isEmpty());

    // A browser's /CODE waits for the host too, then goes on to the relayed address.
    TestClient browser;
    ASSERT_TRUE(browser.connectTo(lobby->port()));
    browser.socket().write("GET /" + code + " HTTP/1.1\r\n\r\n");
    ticket = permitTicket(host);
    ASSERT_FALSE(ticket.isEmpty());
    EXPECT_EQ(browser.socket().bytesAvailable(), 0);
    host.send("LOBBY_permitted+" + ticket);
    QByteArray page;
    testsupport::waitUntil([&] {
        page += browser.socket().readAll();
        return browser.socket().state() == QAbstractSocket::UnconnectedState;
    });
    page += browser.socket().readAll();
    EXPECT_TRUE(page.startsWith(
        "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + relayed.portText() + "/\r\n"))
        << page.toStdString();

    // Thirteen players wait for one table at most (sixteen connections from an address).
    stranger.socket().abort();
    ASSERT_TRUE(testsupport::waitUntil([&] { return lobby->connections() == 2; }));
    std::vector<std::unique_ptr<TestClient>> crowd;
    for (int i = 0; i < LobbyServer::kMaxPermitsPerTable + 1; ++i) {
        crowd.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(crowd.back()->connectTo(lobby->port()));
        crowd.back()->send("LOBBY_find+" + code);
    }
    int busy = 0;
    const auto countBusy = [&] {
        for (const auto& c : crowd)
            busy += !c->waitFor("LOBBY_denied+" + code + "+Too many", 0).isEmpty();
        return busy > 0;
    };
    EXPECT_TRUE(testsupport::waitUntil(countBusy));
    testsupport::spin(100);
    countBusy();
    EXPECT_EQ(busy, 1);

    // Empty fields: back to the table's own address, checked again and offered the relay.
    host.send("LOBBY_relayed++");
    EXPECT_TRUE(host.waitFor("LOBBY_unreachable+127.0.0.1:" + QByteArray::number(wall))
                    .endsWith(QByteArray::number(wall)));
    EXPECT_FALSE(host.waitFor("LOBBY_relay+").isEmpty());
    EXPECT_TRUE(entryOf(listing(player), code).isEmpty());
}

TEST(LobbyRelay, AHostsAnnouncerTakesTheOfferAndAnswersForItsPlayers) {
    const auto lobby = startRelayingLobby();
    FakeTable relayed;
    LobbyAnnouncer announcer("127.0.0.1", lobby->port(), false, "Our table");
    QStringList lines;
    QObject::connect(&announcer, &LobbyAnnouncer::reported, [&](const QString& l) { lines << l; });
    // The test stands in for the relay's client: it takes the offer at once.
    QByteArray offered;
    QObject::connect(
        &announcer, &LobbyAnnouncer::relayOffered,
        [&](const QString& host, quint16 port, const QString& user, const QString& password,
            const QHostAddress& checkFrom) {
            offered = (host + ' ' + QString::number(port) + ' ' + checkFrom.toString()).toLatin1();
            EXPECT_EQ(password.toLatin1(), opensslPassword(user.toLatin1()));
            announcer.announceRelayed(QHostAddress::LocalHost, relayed.port());
        });
    bool letIn = true;
    QList<QHostAddress> askers;
    QObject::connect(&announcer, &LobbyAnnouncer::permitAsked,
                     [&](const QString& ticket, const QHostAddress& address) {
                         askers << address;
                         announcer.answerPermit(ticket, letIn);
                     });
    announcer.start(deadPort());

    ASSERT_TRUE(testsupport::waitUntil([&] { return announcer.isRelayed() && lines.size() >= 2; }))
        << lines.join('\n').toStdString();
    EXPECT_EQ(offered, "127.0.0.1 3478 127.0.0.1");
    EXPECT_EQ(lines[0], LobbyAnnouncer::kUnreachable);
    EXPECT_EQ(lines[1],
              "Friends on the internet join through the lobby's relay: " + announcer.link());

    const auto find = [&](QList<LobbyEntry>& tables) {
        LobbyQuery query("127.0.0.1", lobby->port());
        QString error;
        bool done = false;
        QObject::connect(&query, &LobbyQuery::finished,
                         [&](const QList<LobbyEntry>& found, const QString& e) {
                             tables = found;
                             error = e;
                             done = true;
                         });
        query.find(announcer.code());
        testsupport::waitUntil([&] { return done; });
        return error;
    };
    QList<LobbyEntry> tables;
    EXPECT_EQ(find(tables), "");
    ASSERT_EQ(tables.size(), 1);
    EXPECT_TRUE(tables[0].relayed);
    EXPECT_EQ(tables[0].port, relayed.port());
    letIn = false;
    EXPECT_EQ(find(tables), "The table's host did not let you in.");
    EXPECT_TRUE(tables.isEmpty());
    EXPECT_EQ(askers, QList<QHostAddress>(2, QHostAddress::LocalHost));
}
