// Lobby processes sharing one list through a real redis-server, each test in a
// network of its own: a table announced at one is listed and found at the other;
// when its lobby dies the table leaves the list once its key's lifetime is over,
// and its host, sent on to the other lobby, keeps its code. Key lifetimes run 30
// times faster here (--time-scale 30): 3 s for a listing, 20 s for a kept code.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "tests/e2e/program.h"
#include "tests/e2e/redisserver.h"
#include "tests/support/eventloop.h"
#include "tests/support/peer.h"

using testsupport::waitUntil;

namespace {

constexpr quint16 kRedisPort = RedisServer::kPort;
// The lobby's public place: the network sends it on to one lobby process or another.
constexpr quint16 kFront = 7780;

quint16 startSharedLobby(Program& lobby) {
    return startLobby(
        lobby, {"--allow-private", "--redis", "redis://127.0.0.1:" + QString::number(kRedisPort),
                "--time-scale", "30"});
}

// Sends the front port on to `port`, as a load balancer in front of the lobbies would.
bool pointFrontAt(quint16 port) {
    return shell(
               "nft flush ruleset && nft add table ip nat && nft add chain ip nat out "
               "'{ type nat hook output priority -100; }' && nft add rule ip nat out tcp dport " +
               QString::number(kFront) + " dnat to 127.0.0.1:" + QString::number(port)) == 0;
}

// The lobby's answer to `message`, up to the message that starts with `last`.
QList<QByteArray> ask(quint16 port, const QByteArray& message, const QByteArray& last) {
    TestClient c;
    if (!c.connectTo(port) || c.waitFor("LOBBY_hello+1").isEmpty()) return {};
    const qsizetype before = c.messages().size();
    c.send(message);
    if (c.waitFor(last).isEmpty()) return {};
    return c.messages().mid(before);
}

QByteArray listedEntry(quint16 port, const QString& code) {
    for (const QByteArray& m : ask(port, "LOBBY_list+", "LOBBY_end+"))
        if (m.startsWith("LOBBY_entry+" + code.toLatin1() + '+')) return m;
    return {};
}

QByteArray browserAnswer(quint16 port, const QByteArray& path) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000)) return {};
    s.write("GET " + path + " HTTP/1.1\r\nHost: lobby\r\n\r\n");
    QByteArray answer;
    while (s.waitForReadyRead(5000))
        answer += s.readAll();
    return answer;
}

// The codes the host has logged as listed, in order.
QStringList listedCodes(Program& host) {
    QStringList codes;
    auto it = QRegularExpression("The lobby lists this table: quivelo://127\\.0\\.0\\.1:" +
                                 QString::number(kFront) + "/([2-9A-HJKMNP-Z]{6})\n")
                  .globalMatch(QString(host.errors()));
    while (it.hasNext())
        codes << it.next().captured(1);
    return codes;
}

// redis-cli's exit status for one command.
int redisCli(const QStringList& words) {
    return QProcess::execute("redis-cli", QStringList{"-p", QString::number(kRedisPort)} + words);
}

bool canRun() {
    return !QStandardPaths::findExecutable("redis-server").isEmpty() &&
           !QStandardPaths::findExecutable("nft").isEmpty();
}

}  // namespace

TEST(LobbyRedis, ATableOutlivesItsLobbyProcessOnlyAsLongAsItsKeyAndItsHostKeepsItsCode) {
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    if (!canRun()) GTEST_SKIP() << "needs redis-server and nft";
    RedisServer redis;
    ASSERT_TRUE(redis.start());
    Program a("quivelo-lobby"), b("quivelo-lobby");
    const quint16 portA = startSharedLobby(a), portB = startSharedLobby(b);
    ASSERT_NE(portA, 0) << a.errors().toStdString();
    ASSERT_NE(portB, 0) << b.errors().toStdString();
    ASSERT_TRUE(pointFrontAt(portA));

    Program host("quivelo-host");
    const quint16 port = startHost(
        host, {"--lobby", "127.0.0.1:" + QString::number(kFront), "--name", "Club night"});
    ASSERT_NE(port, 0);
    ASSERT_TRUE(waitUntil([&] { return !listedCodes(host).isEmpty(); }, 10000))
        << host.errors().toStdString();
    const QString code = listedCodes(host)[0];
    ASSERT_TRUE(a.errors().contains("table " + code.toLatin1() + " \"Club night\" announced"));

    // The other lobby lists it and finds it: it reads the shared list every second, so
    // within 2 s on an idle machine (the margin is for a loaded one).
    ASSERT_TRUE(waitUntil([&] { return !listedEntry(portB, code).isEmpty(); }, 4000))
        << b.errors().toStdString();
    EXPECT_TRUE(QRegularExpression("^LOBBY_entry\\+" + code + "\\+127\\.0\\.0\\.1\\+" +
                                   QString::number(port) +
                                   "\\+\\d\\+0\\+waiting\\+direct\\+Club night$")
                    .match(QString(listedEntry(portB, code)))
                    .hasMatch())
        << listedEntry(portB, code).toStdString();
    const QList<QByteArray> found = ask(portB, "LOBBY_find+" + code.toLower().toLatin1(), "LOBBY_");
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].startsWith("LOBBY_entry+" + code.toLatin1() + "+127.0.0.1+" +
                                    QByteArray::number(port) + '+'));
    const QByteArray redirect = browserAnswer(portB, "/" + code.toLatin1());
    EXPECT_TRUE(redirect.startsWith("HTTP/1.1 302 "));
    EXPECT_TRUE(
        redirect.contains("\r\nLocation: http://127.0.0.1:" + QByteArray::number(port) + "/\r\n"));
    EXPECT_TRUE(browserAnswer(portB, "/").contains("&middot; " + code.toLatin1()));

    // The first lobby dies while the host is held still: its table stays listed at the
    // other until its key's lifetime is over, and not after.
    ::kill(pid_t(host.pid()), SIGSTOP);
    ::kill(pid_t(a.pid()), SIGKILL);
    ASSERT_TRUE(a.waitForExit(5000));
    EXPECT_FALSE(listedEntry(portB, code).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return listedEntry(portB, code).isEmpty(); }, 6000));
    EXPECT_EQ(ask(portB, "LOBBY_find+" + code.toLatin1(), "LOBBY_").value(0),
              "LOBBY_unknown+" + code.toLatin1());

    // The host, its lobby's place now served by the other process, comes back there
    // with its secret and keeps its code.
    ASSERT_TRUE(pointFrontAt(portB));
    ::kill(pid_t(host.pid()), SIGCONT);
    ASSERT_TRUE(waitUntil([&] { return listedCodes(host).size() >= 2; }, 15000))
        << host.errors().toStdString() << b.errors().toStdString();
    EXPECT_EQ(listedCodes(host)[1], code);
    EXPECT_TRUE(b.errors().contains("table " + code.toLatin1() + " \"Club night\" announced"));
    EXPECT_FALSE(listedEntry(portB, code).isEmpty());
}

// Eight tables from one address at one lobby process: the ninth, at another, is
// refused, and no two tables have one code.
TEST(LobbyRedis, TheLimitOfTablesFromOneAddressCountsEveryLobbyProcess) {
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    if (!canRun()) GTEST_SKIP() << "needs redis-server and nft";
    RedisServer redis;
    ASSERT_TRUE(redis.start());
    Program a("quivelo-lobby"), b("quivelo-lobby");
    const quint16 portA = startSharedLobby(a), portB = startSharedLobby(b);
    ASSERT_NE(portA, 0);
    ASSERT_NE(portB, 0);

    std::vector<std::unique_ptr<TestClient>> hosts;
    QSet<QByteArray> codes;
    const auto announce = [&](quint16 lobby, int n) {
        auto c = std::make_unique<TestClient>();
        if (!c->connectTo(lobby) || c->waitFor("LOBBY_hello+1").isEmpty()) return QByteArray();
        c->send("LOBBY_announce+" + QByteArray::number(9000 + n) + "+private++Table " +
                QByteArray::number(n));
        const QByteArray answer = c->waitFor("LOBBY_");
        codes << answer.split('+').value(1);
        hosts.push_back(std::move(c));
        return answer;
    };
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(announce(portA, n).startsWith("LOBBY_code+")) << a.errors().toStdString();
    for (int n = 5; n < 8; ++n)
        ASSERT_TRUE(announce(portB, n).startsWith("LOBBY_code+")) << b.errors().toStdString();
    EXPECT_EQ(codes.size(), 8);
    // Once each lobby has read the other's tables, a ninth is refused at either.
    testsupport::spin(1500);
    EXPECT_EQ(announce(portB, 8),
              "LOBBY_refused+The lobby lists at most 8 tables from one address.");
    EXPECT_EQ(announce(portA, 9),
              "LOBBY_refused+The lobby lists at most 8 tables from one address.");

    // A table that leaves frees a place at the other process too.
    hosts[0].reset();
    testsupport::spin(1500);
    EXPECT_TRUE(announce(portB, 10).startsWith("LOBBY_code+"));

    // A host of the first process comes back at the other with its secret while its
    // old connection still stands, the eight places all taken: it keeps its code,
    // and the first process lets the stale connection's table go.
    const QList<QByteArray> first = hosts[1]->messages().value(1).split('+');
    ASSERT_EQ(first.size(), 3);
    ASSERT_EQ(first[0], "LOBBY_code");
    TestClient back;
    ASSERT_TRUE(back.connectTo(portB) && !back.waitFor("LOBBY_hello+1").isEmpty());
    back.send("LOBBY_announce+9001+private+" + first[2] + "+Table 1");
    EXPECT_EQ(back.waitFor("LOBBY_"), "LOBBY_code+" + first[1] + '+' + first[2]);
    EXPECT_TRUE(waitUntil(
        [&] {
            return a.errors().contains("table " + first[1] + " moved to another lobby process");
        },
        10000))
        << a.errors().toStdString();
}

// A lobby started before Redis serves its own tables and says Redis is away; once
// Redis comes the list is shared, what another writer put there is read with
// suspicion, and a Redis that restarts empty gets the tables again.
TEST(LobbyRedis, ALobbyServesItsOwnTablesWhileRedisIsAwayAndSharesThemOnceItIsBack) {
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    if (!canRun()) GTEST_SKIP() << "needs redis-server and nft";
    Program a("quivelo-lobby");
    const quint16 portA = startSharedLobby(a);
    ASSERT_NE(portA, 0);
    ASSERT_TRUE(waitUntil([&] { return a.errors().contains("is unavailable"); }));
    ASSERT_TRUE(pointFrontAt(portA));
    Program host("quivelo-host");
    ASSERT_NE(startHost(host, {"--lobby", "127.0.0.1:" + QString::number(kFront), "--name",
                               "Early bird"}),
              0);
    ASSERT_TRUE(waitUntil([&] { return !listedCodes(host).isEmpty(); }, 10000))
        << host.errors().toStdString();
    const QString code = listedCodes(host)[0];
    EXPECT_FALSE(listedEntry(portA, code).isEmpty());

    RedisServer redis;
    ASSERT_TRUE(redis.start());
    Program b("quivelo-lobby");
    const quint16 portB = startSharedLobby(b);
    ASSERT_NE(portB, 0);
    EXPECT_TRUE(waitUntil([&] { return a.errors().contains("is connected"); }, 5000))
        << a.errors().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !listedEntry(portB, code).isEmpty(); }, 5000));

    // Entries another writer made: one well formed, the others not.
    const QString heard = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString secret(32, 'a');
    const auto forge = [&](const QString& c, const QString& value) {
        return redisCli({"SET", "quivelo:lobby:table:" + c, value, "PX", "60000"}) == 0 &&
               redisCli({"ZADD", "quivelo:lobby:tables", heard, c}) == 0;
    };
    const QString fields =
        "\t" + secret + "\t198.51.100.4\t7000\tpublic\t1\t0\twaiting\treachable\t";
    ASSERT_TRUE(forge("WXYZ23", "1\tother" + fields + heard + "\tForged well"));
    ASSERT_TRUE(forge("WXYZ24", "1\tother" + QString(fields).replace("\t1\t0\t", "\t9\t0\t") +
                                    heard + "\tToo many players"));
    ASSERT_TRUE(forge("WXYZ25", "1\tother" + fields + heard + "\t" + QString(600, 'x')));
    ASSERT_TRUE(forge("wxyz26", "1\tother" + fields + heard + "\tNot a code"));
    ASSERT_TRUE(waitUntil([&] { return !listedEntry(portB, "WXYZ23").isEmpty(); }, 3000));
    EXPECT_EQ(listedEntry(portB, "WXYZ23"),
              "LOBBY_entry+WXYZ23+198.51.100.4+7000+1+0+waiting+direct+Forged well");
    const QList<QByteArray> all = ask(portA, "LOBBY_list+", "LOBBY_end+");
    EXPECT_EQ(all.size(), 3) << all.join('\n').toStdString();  // the host's, the forged, the end
    EXPECT_FALSE(listedEntry(portA, code).isEmpty());

    // Redis restarts empty: each lobby says so, connects again and writes its own.
    redis.stop();
    EXPECT_TRUE(waitUntil([&] { return a.errors().count("is unavailable") >= 2; }, 5000));
    ASSERT_TRUE(redis.start());
    EXPECT_TRUE(waitUntil([&] { return a.errors().count("is connected") >= 2; }, 5000));
    EXPECT_TRUE(waitUntil([&] { return !listedEntry(portB, code).isEmpty(); }, 5000));
    EXPECT_TRUE(listedEntry(portB, "WXYZ23").isEmpty());
}
