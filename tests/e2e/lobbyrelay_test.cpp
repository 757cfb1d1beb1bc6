// quivelo-lobby programs with a relay, in a network of their own: the relay's secret
// is required to start; two processes sharing a real redis-server list a relayed
// table alike, and a player at the process its host is not connected to is let in
// only as that host says, asked over Redis.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include "tests/e2e/program.h"
#include "tests/e2e/redisserver.h"
#include "tests/support/eventloop.h"
#include "tests/support/peer.h"

using testsupport::waitUntil;

namespace {

constexpr quint16 kRedisPort = RedisServer::kPort;
const QByteArray kSecret = "lobby-relay-7d2e";

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

quint16 startSharedLobby(Program& lobby, const QString& secretFile) {
    return startLobby(
        lobby, {"--allow-private", "--redis", "redis://127.0.0.1:" + QString::number(kRedisPort),
                "--turn", "127.0.0.1:3478", "--turn-secret-file", secretFile});
}

QByteArray opensslPassword(const QByteArray& user) {
    QProcess openssl;
    openssl.start("openssl", {"dgst", "-sha1", "-hmac", QString::fromLatin1(kSecret), "-binary"});
    openssl.waitForStarted();
    openssl.write(user);
    openssl.closeWriteChannel();
    openssl.waitForFinished();
    return openssl.readAllStandardOutput().toBase64();
}

QByteArray listedEntry(quint16 port, const QByteArray& code) {
    TestClient c;
    if (!c.connectTo(port) || c.waitFor("LOBBY_hello+1").isEmpty()) return {};
    c.send("LOBBY_list+");
    c.waitFor("LOBBY_end+");
    for (const QByteArray& m : c.messages())
        if (m.startsWith("LOBBY_entry+" + code + '+')) return m;
    return {};
}

QByteArray permitTicket(TestClient& host) {
    const QList<QByteArray> f = host.waitFor("LOBBY_permit+").split('+');
    return f.size() == 3 && f[2] == "127.0.0.1" ? f[1] : QByteArray();
}

}  // namespace

TEST(LobbyRelayPrograms, WantTheSecretAndLetPlayersAtAnotherProcessInAsTheHostSays) {
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    if (QStandardPaths::findExecutable("redis-server").isEmpty() ||
        QStandardPaths::findExecutable("openssl").isEmpty())
        GTEST_SKIP() << "needs redis-server and openssl";
    QTemporaryDir dir;

    // No secret, no lobby.
    Program blank("quivelo-lobby"), missing("quivelo-lobby");
    blank.start({"--turn", "127.0.0.1", "--turn-secret-file", writeFile(dir, "blank", " \n")});
    missing.start({"--turn", "127.0.0.1", "--turn-secret-file", dir.filePath("none")});
    ASSERT_TRUE(blank.waitForExit(5000) && missing.waitForExit(5000));
    EXPECT_EQ(blank.exitCode(), 2);
    EXPECT_TRUE(blank.errors().contains("holds no relay secret")) << blank.errors().toStdString();
    EXPECT_EQ(missing.exitCode(), 2);
    EXPECT_TRUE(missing.errors().contains("cannot read the relay's secret from"));

    RedisServer redis;
    ASSERT_TRUE(redis.start());
    const QString secretFile = writeFile(dir, "secret", "  " + kSecret + "\n");
    Program a("quivelo-lobby"), b("quivelo-lobby");
    const quint16 portA = startSharedLobby(a, secretFile), portB = startSharedLobby(b, secretFile);
    ASSERT_NE(portA, 0) << a.errors().toStdString();
    ASSERT_NE(portB, 0) << b.errors().toStdString();

    // The host at A: unreachable, offered the relay with the trimmed secret's credentials.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 wall = probe.serverPort();
    probe.close();
    TestClient host;
    ASSERT_TRUE(host.connectTo(portA));
    host.send("LOBBY_announce+" + QByteArray::number(wall) + "+public++Across the hall");
    const QByteArray code = host.waitFor("LOBBY_code+").split('+').value(1);
    ASSERT_EQ(code.size(), 6);
    // The password is the last field: base64 may hold "+".
    QList<QByteArray> relay = host.waitFor("LOBBY_relay+", 10000).split('+');
    ASSERT_GE(relay.size(), 6);
    const QByteArray password = relay.mid(5).join('+');
    EXPECT_TRUE(relay[4].endsWith(":" + code));
    EXPECT_EQ(password, opensslPassword(relay[4]));

    // Its relayed address is where this listener greets as a game host.
    QTcpServer relayed;
    ASSERT_TRUE(relayed.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&relayed, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = relayed.nextPendingConnection())
            s->write("CMD_sendlogininfo+1\xff");
    });
    const QByteArray at = QByteArray::number(relayed.serverPort());
    host.send("LOBBY_relayed+127.0.0.1+" + at);
    EXPECT_EQ(host.waitFor("LOBBY_reachable+"), "LOBBY_reachable+127.0.0.1:" + at);
    const QByteArray entry =
        "LOBBY_entry+" + code + "+127.0.0.1+" + at + "+0+0+waiting+relayed+Across the hall";
    EXPECT_TRUE(waitUntil([&] { return listedEntry(portB, code) == entry; }, 10000))
        << listedEntry(portB, code).toStdString();

    // A player at B is let in by the host at A, over Redis.
    TestClient player;
    ASSERT_TRUE(player.connectTo(portB));
    ASSERT_FALSE(player.waitFor("LOBBY_hello+1").isEmpty());
    player.send("LOBBY_find+" + code);
    QByteArray ticket = permitTicket(host);
    ASSERT_FALSE(ticket.isEmpty());
    host.send("LOBBY_permitted+" + ticket);
    EXPECT_EQ(player.waitFor("LOBBY_"), entry);
    player.send("LOBBY_find+" + code);
    ticket = permitTicket(host);
    host.send("LOBBY_notpermitted+" + ticket);
    EXPECT_EQ(player.waitFor("LOBBY_"),
              "LOBBY_denied+" + code + "+The table's host did not let you in.");

    // Neither process says the secret.
    a.stop();
    b.stop();
    EXPECT_FALSE(a.errors().contains(kSecret) || a.output().contains(kSecret));
    EXPECT_FALSE(b.errors().contains(kSecret) || b.output().contains(kSecret));
}
