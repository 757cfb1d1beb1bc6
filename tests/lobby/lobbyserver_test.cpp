// The lobby in this process on a free loopback port, spoken to over real TCP by
// hosts, players and the tables the lobby visits.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "lobby/addressrules.h"
#include "lobby/lobbyserver.h"
#include "tests/lobby/lobbypeers.h"
#include "tests/support/eventloop.h"
#include "tests/support/peer.h"

namespace {

// Builds an announcement as plus-separated fields with the name last, so a name that itself holds
// '+' still arrives whole; announce(7775, "public", "", "Table") gives
// "LOBBY_announce+7775+public++Table", the empty secret leaving two plus signs in a row.
QByteArray announce(quint16 port, const char* visibility, const QByteArray& secret,
                    const QByteArray& name) {
    return "LOBBY_announce+" + QByteArray::number(port) + '+' + visibility + '+' + secret + '+' +
           name;
}

// A host's connection to the lobby, with the code and secret from the lobby's LOBBY_code reply;
// both stay empty until connectAndAnnounce reads a well-formed reply.
struct Host {
    TestClient link;
    QByteArray code;
    QByteArray secret;
};

// Connects a host to the lobby and announces; returns the lobby's LOBBY_code.
QByteArray connectAndAnnounce(Host& host, quint16 lobbyPort, const QByteArray& message) {
    // An empty result means the connection or the LOBBY_hello+1 greeting failed, and callers
    // assert on it before using the host.
    if (!host.link.connectTo(lobbyPort) || host.link.waitFor("LOBBY_hello+1").isEmpty()) return {};
    host.link.send(message);
    // The reply reads LOBBY_code+CODE+SECRET; code and secret are stored only when it splits into
    // exactly three fields, though the raw reply is returned either way.
    const QByteArray code = host.link.waitFor("LOBBY_code+");
    const QList<QByteArray> parts = code.split('+');
    if (parts.size() == 3) {
        host.code = parts[1];
        host.secret = parts[2];
    }
    return code;
}

// Polls until the lobby closes the connection, which is how refusals and limits show up in these
// tests.
bool waitClosed(TestClient& c) {
    return testsupport::waitUntil([&] { return c.closedByPeer(); });
}

std::unique_ptr<LobbyServer> startLobby(bool allowPrivate = true) {
    LobbyServer::Options options;
    options.allowPrivate = allowPrivate;
    auto lobby = std::make_unique<LobbyServer>(options);
    EXPECT_TRUE(lobby->listen(0));
    return lobby;
}

}  // namespace

TEST(LobbyServer, ListsReachableTablesFindsPrivateOnesAndKeepsCodesAcrossReconnection) {
    const auto lobby = startLobby();
    FakeTable publicTable, privateTable;

    Host host;
    const QByteArray code = connectAndAnnounce(
        host, lobby->port(), announce(publicTable.port(), "public", "", "Evening +dice\x01"));
    ASSERT_FALSE(code.isEmpty());
    // Codes are six characters from an alphabet with no 0, 1, I, L or O, and secrets are 32
    // characters long.
    ASSERT_EQ(host.code.size(), 6);
    for (char c : host.code)
        EXPECT_TRUE(QByteArray("23456789ABCDEFGHJKMNPQRSTUVWXYZ").contains(c));
    EXPECT_EQ(host.secret.size(), 32);
    const QByteArray where = "127.0.0.1:" + QByteArray::number(publicTable.port());
    EXPECT_EQ(host.link.waitFor("LOBBY_"), "LOBBY_reachable+" + where);
    EXPECT_EQ(publicTable.visits, 1);

    TestClient player;
    ASSERT_TRUE(player.connectTo(lobby->port()));
    QList<QByteArray> answer = listing(player);
    // An entry's fields are code, address, port, player count, watcher count, state, "direct" and
    // name.
    EXPECT_EQ(entryOf(answer, host.code), "LOBBY_entry+" + host.code + "+127.0.0.1+" +
                                              QByteArray::number(publicTable.port()) +
                                              "+0+0+waiting+direct+Evening +dice");
    // The closing counts cover only listed tables: the private table added below leaves them at
    // 1+0, and an unreachable table in the next test gives 0+0.
    EXPECT_EQ(answer.last(), "LOBBY_end+1+0");

    // LOBBY_table reports players, watchers and state; the change reaches the listing
    // asynchronously, hence the polling.
    host.link.send("LOBBY_table+3+2+playing");
    testsupport::waitUntil(
        [&] { return entryOf(listing(player), host.code).contains("+3+2+playing+"); }, 2000);
    EXPECT_TRUE(entryOf(listing(player), host.code).contains("+3+2+playing+direct+"));
    // Counts out of bounds change nothing.
    host.link.send("LOBBY_table+5+9+playing");
    // Five players and nine watchers lie outside the bounds the registry's update accepts (up to 4
    // and 5), so the entry stays at 3+2.
    EXPECT_TRUE(entryOf(listing(player), host.code).contains("+3+2+playing+direct+"));

    // Lookup by code ignores case, and the answer is the same entry line the listing gives.
    player.send("LOBBY_find+" + host.code.toLower());
    const QByteArray found = player.waitFor("LOBBY_");
    EXPECT_EQ(found, entryOf(listing(player), host.code));

    Host hidden;
    ASSERT_FALSE(connectAndAnnounce(hidden, lobby->port(),
                                    announce(privateTable.port(), "private", "", "Friends only"))
                     .isEmpty());
    // A private table is still checked and reported reachable, yet it is left out of the listing
    // and its counts and is found by its code.
    EXPECT_TRUE(hidden.link.waitFor("LOBBY_").startsWith("LOBBY_reachable+"));
    answer = listing(player);
    EXPECT_TRUE(entryOf(answer, hidden.code).isEmpty());
    EXPECT_EQ(answer.last(), "LOBBY_end+1+0");
    player.send("LOBBY_find+" + hidden.code);
    EXPECT_TRUE(player.waitFor("LOBBY_").startsWith("LOBBY_entry+" + hidden.code + "+127.0.0.1+"));

    // The host goes: its table leaves the list and cannot be found.
    host.link.socket().abort();
    // abort drops the connection without a clean close; the entry disappears once the lobby
    // notices.
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return entryOf(listing(player), host.code).isEmpty(); }));
    player.send("LOBBY_find+" + host.code);
    // LOBBY_unknown+CODE answers a code with no table behind it.
    EXPECT_EQ(player.waitFor("LOBBY_"), "LOBBY_unknown+" + host.code);

    // Back on a new connection with its secret: the same code, listed again.
    Host back;
    // A new connection presenting the old secret gets back the same code and secret, and the table
    // is checked again at its address.
    const QByteArray again = connectAndAnnounce(
        back, lobby->port(), announce(publicTable.port(), "public", host.secret, "Evening dice"));
    EXPECT_EQ(back.code, host.code);
    EXPECT_EQ(back.secret, host.secret);
    EXPECT_EQ(back.link.waitFor("LOBBY_"), "LOBBY_reachable+" + where);
    // The listing carries the name from this latest announcement.
    EXPECT_TRUE(entryOf(listing(player), host.code).endsWith("+Evening dice"));

    // A second announcement on the same connection keeps the code and checks the new port.
    FakeTable moved;
    // This announcement sends an empty secret yet keeps the code, because the connection already
    // holds the table; the new port is checked once and replaces the old one in the entry.
    back.link.send(announce(moved.port(), "public", "", "Evening dice"));
    EXPECT_EQ(back.link.waitFor("LOBBY_"),
              "LOBBY_reachable+127.0.0.1:" + QByteArray::number(moved.port()));
    EXPECT_EQ(moved.visits, 1);
    EXPECT_TRUE(
        entryOf(listing(player), host.code).contains("+" + QByteArray::number(moved.port()) + "+"));
}

TEST(LobbyServer, AnUnreachableTableIsToldSoAndNotListed) {
    const auto lobby = startLobby();
    Host host;
    // The expectations below need a port where no table answers.
    const quint16 port = deadPort();
    ASSERT_FALSE(
        connectAndAnnounce(host, lobby->port(), announce(port, "public", "", "Behind a wall"))
            .isEmpty());
    // An unreachable table gets LOBBY_unreachable with the address it was tried at, and is neither
    // listed, counted nor found by code.
    EXPECT_EQ(host.link.waitFor("LOBBY_"),
              "LOBBY_unreachable+127.0.0.1:" + QByteArray::number(port));
    TestClient player;
    ASSERT_TRUE(player.connectTo(lobby->port()));
    EXPECT_EQ(listing(player).last(), "LOBBY_end+0+0");
    player.send("LOBBY_find+" + host.code);
    EXPECT_EQ(player.waitFor("LOBBY_"), "LOBBY_unknown+" + host.code);

    // A listener that greets with something else is not a table either.
    QTcpServer stranger;
    // This listener answers each connection with a greeting that is not a table's, so the lobby
    // has to read the greeting rather than accept any open port.
    stranger.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&stranger, &QTcpServer::newConnection,
                     [&] { stranger.nextPendingConnection()->write("SSH-2.0-x\r\n"); });
    // The same host connection may announce again after an unreachable result.
    host.link.send(announce(stranger.serverPort(), "public", "", "Behind a wall"));
    EXPECT_EQ(host.link.waitFor("LOBBY_", 1000),
              "LOBBY_unreachable+127.0.0.1:" + QByteArray::number(stranger.serverPort()));
}

TEST(LobbyServer, BoundsTablesConnectionsAndMessagesOfOneAddress) {
    const auto lobby = startLobby();
    FakeTable table;
    std::vector<std::unique_ptr<Host>> hosts;
    // Eight private tables from one address are accepted; the ninth below is public and still
    // refused, so the limit counts both kinds.
    for (int i = 0; i < 8; ++i) {
        hosts.push_back(std::make_unique<Host>());
        ASSERT_FALSE(connectAndAnnounce(*hosts.back(), lobby->port(),
                                        announce(table.port(), "private", "", "Table"))
                         .isEmpty());
    }
    // The ninth host announces without waiting for the greeting; it is refused with a reason and
    // closed, and the registry stays at eight.
    Host ninth;
    ASSERT_TRUE(ninth.link.connectTo(lobby->port()));
    ninth.link.send(announce(table.port(), "public", "", "One too many"));
    EXPECT_EQ(ninth.link.waitFor("LOBBY_refused"),
              "LOBBY_refused+The lobby lists at most 8 tables from one address.");
    EXPECT_TRUE(waitClosed(ninth.link));
    EXPECT_EQ(lobby->registry().size(), 8);

    // Sixteen connections from one address, counting the eight hosts; the next is cut.
    std::vector<std::unique_ptr<TestClient>> players;
    // Eight players plus the eight remaining host connections make sixteen; the refused ninth host
    // no longer counts.
    for (int i = 0; i < 8; ++i) {
        players.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(players.back()->connectTo(lobby->port()));
        ASSERT_FALSE(players.back()->waitFor("LOBBY_hello").isEmpty());
    }
    // The seventeenth is closed without a greeting; the 200 ms spin gives any late message time to
    // arrive before checking that none came.
    TestClient seventeenth;
    seventeenth.connectTo(lobby->port(), 500);  // may see the close before the connect
    EXPECT_TRUE(waitClosed(seventeenth));
    testsupport::spin(200);
    EXPECT_TRUE(seventeenth.messages().isEmpty());
    EXPECT_EQ(lobby->connections(), 16);

    // A message past 1,024 bytes closes the connection; one at the limit does not.
    players[0]->send("LOBBY_find+" + QByteArray(1024 - 11, 'A'));
    EXPECT_FALSE(players[0]->waitFor("LOBBY_unknown").isEmpty());
    players[0]->send("LOBBY_find+" + QByteArray(1024 - 10, 'A'));
    EXPECT_TRUE(waitClosed(*players[0]));

    // More than 20 messages waiting closes the connection too.
    QByteArray burst;
    // Forty finds, each ended by the 0xFF end byte used in the framer tests, go out in one write
    // so they reach the lobby queued together.
    for (int i = 0; i < 40; ++i)
        burst += "LOBBY_find+XXXXXX\xff";
    players[1]->socket().write(burst);
    EXPECT_TRUE(waitClosed(*players[1]));
    // Some finds may be answered before the queue is counted, but no more than 21 replies come
    // back.
    EXPECT_LE(players[1]->messages().size(), 21);
    // The places freed take new connections.
    TestClient later;
    ASSERT_TRUE(later.connectTo(lobby->port()));
    EXPECT_FALSE(later.waitFor("LOBBY_hello").isEmpty());
}

TEST(LobbyServer, RefusesTablesAtPrivateAddressesUnlessAllowed) {
    const auto lobby = startLobby(false);
    FakeTable table;
    Host host;
    ASSERT_TRUE(host.link.connectTo(lobby->port()));
    host.link.send(announce(table.port(), "public", "", "At home"));
    EXPECT_EQ(host.link.waitFor("LOBBY_refused"),
              "LOBBY_refused+The lobby lists only tables on the internet: 127.0.0.1 is a "
              "private, loopback, link-local or shared address that friends elsewhere cannot "
              "reach.");
    EXPECT_TRUE(waitClosed(host.link));
    EXPECT_EQ(table.visits, 0);
    EXPECT_EQ(lobby->registry().size(), 0);

    using lobbyaddress::isPublic;
    for (const char* a :
         {"10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.1.1", "127.0.0.1", "169.254.3.4",
          "100.64.0.1", "100.127.255.255", "0.0.0.0", "::1", "fe80::1", "fd12:3456::1",
          "::ffff:192.168.1.1", "::ffff:100.100.0.1", "224.0.0.1", "::"})
        EXPECT_FALSE(isPublic(QHostAddress(QString(a)))) << a;
    for (const char* a : {"8.8.8.8", "172.32.0.1", "100.128.0.1", "100.63.255.255", "192.169.0.1",
                          "2001:db8::1", "2a00:1450::1", "::ffff:8.8.4.4"})
        EXPECT_TRUE(isPublic(QHostAddress(QString(a)))) << a;
    // withPort writes an IPv4 address held in IPv6 form as plain IPv4 and puts brackets round a
    // true IPv6 address, so the port's colon cannot be read as part of the address.
    EXPECT_EQ(lobbyaddress::withPort(QHostAddress("::ffff:8.8.4.4"), 7775), "8.8.4.4:7775");
    EXPECT_EQ(lobbyaddress::withPort(QHostAddress("2001:db8::1"), 7775), "[2001:db8::1]:7775");
}

// A browser at the lobby's port: the page of public tables, a code sending it on to
// its table, and short answers for the rest; the lobby's own clients, beside it,
// are still greeted.
TEST(LobbyServer, ABrowserFindsThePublicTablesAndIsSentOnByACode) {
    const auto lobby = startLobby();
    FakeTable publicTable, privateTable;
    Host open, hidden;
    ASSERT_FALSE(connectAndAnnounce(open, lobby->port(),
                                    announce(publicTable.port(), "public", "", "Anna & <Ben>"))
                     .isEmpty());
    ASSERT_FALSE(connectAndAnnounce(hidden, lobby->port(),
                                    announce(privateTable.port(), "private", "", "Hidden"))
                     .isEmpty());
    ASSERT_FALSE(open.link.waitFor("LOBBY_reachable+").isEmpty());
    ASSERT_FALSE(hidden.link.waitFor("LOBBY_reachable+").isEmpty());

    // Each request uses a fresh connection and reads until the lobby closes it, so the result is
    // the whole answer; the last readAll takes bytes that came with the close.
    const auto get = [&](const QByteArray& request) {
        TestClient browser;
        browser.connectTo(lobby->port());
        browser.socket().write(request);
        QByteArray got;
        testsupport::waitUntil([&] {
            got += browser.socket().readAll();
            return browser.socket().state() == QAbstractSocket::UnconnectedState;
        });
        return got + browser.socket().readAll();
    };
    // A public table's link points at its address and game port over http.
    const QByteArray table = "http://127.0.0.1:" + QByteArray::number(publicTable.port()) + "/";
    const QByteArray page = get("GET / HTTP/1.1\r\nHost: lobby\r\n\r\n");
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\n")) << page.toStdString();
    EXPECT_TRUE(page.contains("Content-Security-Policy: default-src 'self'"));
    EXPECT_TRUE(page.contains("<a href=\"" + table + "\">")) << page.toStdString();
    // The name goes onto the page HTML-escaped, and the private table does not appear there.
    EXPECT_TRUE(page.contains("Anna &amp; &lt;Ben&gt;"));
    EXPECT_FALSE(page.contains("Hidden"));

    // A code in any case answers 302 with the table's link, and a private table's code works as
    // well.
    const QByteArray byCode = get("GET /" + open.code.toLower() + " HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(byCode.startsWith("HTTP/1.1 302 Found\r\nLocation: " + table + "\r\n"));
    const QByteArray privateTableLink =
        "Location: http://127.0.0.1:" + QByteArray::number(privateTable.port()) + "/";
    EXPECT_TRUE(get("GET /" + hidden.code + " HTTP/1.1\r\n\r\n").contains(privateTableLink));
    // An unknown code gets 404, another method 405, and a header block of over 9,000 bytes 431.
    EXPECT_TRUE(get("GET /ZZZZZZ HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 404 "));
    EXPECT_TRUE(get("POST / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 405 "));
    EXPECT_TRUE(get("GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'x') + "\r\n\r\n")
                    .startsWith("HTTP/1.1 431 "));

    // Ordinary lobby clients are still greeted on the same port after the browsers.
    TestClient player;
    ASSERT_TRUE(player.connectTo(lobby->port()));
    EXPECT_FALSE(player.waitFor("LOBBY_hello+1").isEmpty());
    EXPECT_FALSE(entryOf(listing(player), open.code).isEmpty());
}
