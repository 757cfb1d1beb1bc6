// Hosting for friends on the internet: the host asks a real router daemon
// (miniupnpd) in a home network of the test's own to forward the game port, and a
// player on the outside machine reaches the table through it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QRegularExpression>

#include "tests/e2e/homerouter.h"
#include "tests/e2e/natpmpresponder.h"
#include "tests/e2e/program.h"
#include "tests/e2e/xdisplay.h"
#include "tests/support/coturn.h"
#include "tests/support/eventloop.h"

using testsupport::spin;
using testsupport::waitUntil;

namespace {

const QString kFailed =
    "The router did not open port 7775: friends outside your network may not reach you.";

// The router's rule that sends outside port `outside` to the home machine's game port.
QRegularExpression rule(int outside, const QString& to = "10.78.0.2") {
    return QRegularExpression(QString("dport %1 .*dnat ip to %2:7775").arg(outside).arg(to));
}

// The host's lines, for what it told the player.
bool said(Program& h, const QString& line, int withinMs) {
    return waitUntil([&] { return QString::fromUtf8(h.errors()).contains(line + "\n"); }, withinMs);
}

}  // namespace

class RouterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!home.ready()) GTEST_SKIP() << "needs root, ip(8) and nft for network namespaces";
        // The programs run in the test's own namespaces only.
        qunsetenv("QUIVELO_LAN");
    }

    // Starts the dedicated host at home asking the router, and waits for its line
    // on the outcome; the time that took, or -1.
    qint64 host(Program& h) {
        QElapsedTimer clock;
        clock.start();
        h.start({"--forward-port", "--no-announce"}, home.inHome());
        if (!waitUntil([&] { return outcome(h).size() > 0; }, 10000)) return -1;
        return clock.elapsed();
    }
    static QString outcome(Program& h) {
        return QRegularExpression("quivelo-host: ((Friends|The router|Your router).*)\n")
            .match(QString::fromUtf8(h.errors()))
            .captured(1);
    }
    // A player on the outside machine comes to the router's outside address.
    bool playerFromOutsideSits(Program& h, int port) {
        Program bot("quivelo-bot");
        bot.start({"--host", "198.51.100.1", "--port", QString::number(port), "--name", "Faraway"},
                  home.inOutside());
        const bool sat = waitUntil(
            [&] { return QString::fromUtf8(h.errors()).contains("Faraway logged in"); }, 10000);
        bot.stop();
        return sat;
    }

    // A lobby on the outside machine, reached from home through the router, which
    // lets the home's own connections out as real home routers do; its place, or "".
    QString startLobbyOutside(Program& lobby, const QStringList& moreArguments = {}) {
        const QString id = home.routerNamespace().mid(QString("qrouter").size());
        if (shell("ip netns exec " + home.routerNamespace() +
                  " nft insert rule inet filter forward iifname qri" + id + " accept") != 0)
            return {};
        const quint16 port =
            startLobby(lobby, QStringList{"--allow-private"} + moreArguments, home.inOutside());
        return port == 0 ? QString() : "198.51.100.2:" + QString::number(port);
    }

    HomeRouter home;
};

TEST_F(RouterTest, AUpnpOrNatPmpRouterForwardsThePortWhileHostingAndNotAfter) {
    // UPnP answers at once; NAT-PMP is asked after UPnP's two seconds of silence.
    for (const auto& [protocol, limitMs] : {std::pair{"upnp", 3000}, {"natpmp", 5000}}) {
        SCOPED_TRACE(protocol);
        ASSERT_TRUE(home.startDaemon(protocol));
        Program h("quivelo-host");
        const qint64 ms = host(h);
        ASSERT_GE(ms, 0) << h.errors().toStdString();
        EXPECT_EQ(outcome(h), "Friends on the internet join at quivelo://1.2.3.4");
        EXPECT_LT(ms, limitMs);
        EXPECT_TRUE(home.forwardings().contains(rule(7775))) << home.forwardings().toStdString();
        if (QString(protocol) == "upnp") {
            // The game port's alone, under the table's description, leased.
            const QString listed = home.runInHome({"upnpc", "-l"});
            EXPECT_TRUE(listed.contains(QRegularExpression(
                "TCP\\s+7775->10\\.78\\.0\\.2:7775\\s+'Quivelo table'\\s+''\\s+\\d+")))
                << listed.toStdString();
            EXPECT_EQ(listed.count(QRegularExpression("\\d+ (TCP|UDP) ")), 1);
        }
        EXPECT_TRUE(playerFromOutsideSits(h, 7775)) << h.errors().toStdString();
        h.stop();
        EXPECT_FALSE(home.forwardings().contains(rule(7775))) << home.forwardings().toStdString();
        ASSERT_TRUE(home.stopDaemon());
    }
}

TEST_F(RouterTest, AnOutsidePortForwardedToAnotherMachineIsLeftToItAndTheNextOneTaken) {
    ASSERT_TRUE(home.startDaemon("upnp"));
    // Another player at home hosts already: the router forwards 7775 to 10.78.0.3.
    home.runInHome({"upnpc", "-a", "10.78.0.3", "7775", "7775", "TCP"});
    ASSERT_TRUE(home.forwardings().contains(rule(7775, "10.78.0.3")));
    Program h("quivelo-host");
    ASSERT_GE(host(h), 0) << h.errors().toStdString();
    EXPECT_EQ(outcome(h), "Friends on the internet join at quivelo://1.2.3.4:7776");
    EXPECT_TRUE(home.forwardings().contains(rule(7775, "10.78.0.3")));
    EXPECT_TRUE(home.forwardings().contains(rule(7776))) << home.forwardings().toStdString();
    EXPECT_TRUE(playerFromOutsideSits(h, 7776)) << h.errors().toStdString();
    h.stop();
    EXPECT_FALSE(home.forwardings().contains(rule(7776)));
    EXPECT_TRUE(home.forwardings().contains(rule(7775, "10.78.0.3")))
        << "the other machine's forwarding is never touched";
}

TEST_F(RouterTest, WithoutARouterThePlayerIsToldWithinTenSecondsAndTheHomeStillPlays) {
    Program h("quivelo-host");
    const qint64 ms = host(h);
    ASSERT_GE(ms, 0) << "no word within 10 s: " << h.errors().toStdString();
    EXPECT_EQ(outcome(h), kFailed);
    // A player at home sits down as always.
    Program bot("quivelo-bot");
    bot.start({"--host", "10.78.0.2", "--name", "Homebody"}, home.inHome());
    EXPECT_TRUE(waitUntil(
        [&] { return QString::fromUtf8(h.errors()).contains("Homebody logged in"); }, 10000))
        << h.errors().toStdString();
}

TEST_F(RouterTest, TheHostingWindowNamesTheOutsideLinkAndAFriendOutsideSitsDown) {
    XDisplay x;
    if (!x.ready()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs them)";
    ASSERT_TRUE(home.startDaemon("upnp"));
    Program quivelo("quivelo");
    quivelo.setEnvironment("QT_QPA_PLATFORM", "xcb");
    quivelo.setEnvironment("DISPLAY", x.name());
    quivelo.setEnvironment("QUIVELO_CHAT_LOG", "1");
    quivelo.setEnvironment("LSAN_OPTIONS",
                           "suppressions=" QUIVELO_SOURCE_DIR "/tests/fuzz/lsan.supp");
    quivelo.start({"Ann", "127.0.0.1", "true"}, home.inHome());
    ASSERT_FALSE(x.window("Quivelo").isEmpty());
    auto chat = [&] { return QString::fromUtf8(quivelo.errors()); };
    ASSERT_TRUE(waitUntil(
        [&] { return chat().contains("Friends on the internet join at quivelo://1.2.3.4\n"); },
        10000))
        << chat().toStdString();
    // Friends without the program get the same table's browser link.
    EXPECT_TRUE(waitUntil(
        [&] {
            return chat().contains(
                "Friends on the internet join in a browser at http://1.2.3.4:7775/\n");
        },
        1000))
        << chat().toStdString();
    Program bot("quivelo-bot");
    bot.start({"--host", "198.51.100.1", "--name", "Faraway"}, home.inOutside());
    EXPECT_TRUE(waitUntil([&] { return chat().contains("Faraway is Connected."); }, 10000))
        << chat().toStdString();
    bot.stop();
    // The window closes as SIGTERM closes it, and the forwarding goes with it.
    quivelo.stop();
    EXPECT_FALSE(home.forwardings().contains(rule(7775))) << home.forwardings().toStdString();
}

TEST_F(RouterTest, AHostStoppedWhileItAsksTheRouterLeavesNoForwardingBehind) {
    // UPnP's search takes two seconds, and NAT-PMP is asked after it: a second in,
    // the host is in the middle of its request over either.
    for (const char* protocol : {"upnp", "natpmp"}) {
        SCOPED_TRACE(protocol);
        ASSERT_TRUE(home.startDaemon(protocol));
        Program h("quivelo-host");
        h.start({"--forward-port", "--no-announce"}, home.inHome());
        spin(1000);
        ASSERT_TRUE(outcome(h).isEmpty()) << "the request ended before the stop";
        ::kill(pid_t(h.pid()), SIGTERM);
        ASSERT_TRUE(h.waitForExit(15000));
        EXPECT_EQ(h.exitCode(), 0) << h.errors().toStdString();
        EXPECT_FALSE(home.forwardings().contains(QRegularExpression("dport 77\\d\\d ")))
            << home.forwardings().toStdString();
        ASSERT_TRUE(home.stopDaemon());
    }
}

TEST_F(RouterTest, ARouterRestartedUnderARunningHostIsFoundAgainWithItsNewAddress) {
    ASSERT_TRUE(home.startDaemon("upnp"));
    Program h("quivelo-host");
    ASSERT_GE(host(h), 0) << h.errors().toStdString();
    ASSERT_EQ(outcome(h), "Friends on the internet join at quivelo://1.2.3.4");
    // Down long enough for the host's next look at it.
    ASSERT_TRUE(home.stopDaemon());
    EXPECT_TRUE(said(h,
                     "The router stopped forwarding port 7775: friends outside your network may "
                     "not reach you.",
                     50000))
        << h.errors().toStdString();
    // Back on another control port, and the provider gave it another address.
    ASSERT_TRUE(home.startDaemon("upnp", "1.2.3.5"));
    EXPECT_TRUE(said(h, "Friends on the internet join at quivelo://1.2.3.5", 50000))
        << h.errors().toStdString();
    EXPECT_TRUE(home.forwardings().contains(rule(7775))) << home.forwardings().toStdString();
    EXPECT_TRUE(playerFromOutsideSits(h, 7775)) << h.errors().toStdString();
}

TEST_F(RouterTest, NatPmpFindsTheGatewayWhereProcHidesTheRoutingTable) {
    // As the packaged service runs it: ProcSubset=pid leaves no /proc/net/route.
    ASSERT_TRUE(home.startDaemon("natpmp"));
    Program h("quivelo-host");
    h.start({"--forward-port", "--no-announce"},
            home.inHome() + QStringList{"unshare", "-m", "sh", "-c",
                                        "mount -t proc -o subset=pid proc /proc && "
                                        "test ! -e /proc/net/route && exec \"$0\" \"$@\""});
    ASSERT_TRUE(waitUntil([&] { return !outcome(h).isEmpty() || !h.running(); }, 10000))
        << h.errors().toStdString();
    EXPECT_EQ(outcome(h).toStdString(), "Friends on the internet join at quivelo://1.2.3.4")
        << h.errors().toStdString();
    EXPECT_TRUE(home.forwardings().contains(rule(7775))) << home.forwardings().toStdString();
    EXPECT_TRUE(playerFromOutsideSits(h, 7775)) << h.errors().toStdString();
}

TEST_F(RouterTest, ANatPmpRoutersMappedPortZeroIsRefusedAndItsShortLeaseRenewedInTime) {
    {
        NatPmpResponder router(home.routerNamespace(), 0, 3600);
        ASSERT_TRUE(router.ready());
        Program h("quivelo-host");
        ASSERT_GE(host(h), 0) << h.errors().toStdString();
        EXPECT_EQ(outcome(h).toStdString(), kFailed.toStdString()) << "no friend reaches port 0";
    }
    NatPmpResponder router(home.routerNamespace(), 7775, 10);
    ASSERT_TRUE(router.ready());
    Program h("quivelo-host");
    ASSERT_GE(host(h), 0) << h.errors().toStdString();
    ASSERT_EQ(outcome(h), "Friends on the internet join at quivelo://1.2.3.4");
    // Renewed every five seconds, before each ten-second lease runs out.
    spin(11000);
    EXPECT_GE(router.mappings(), 3);
}

TEST_F(RouterTest, AHostGivenAnotherAddressIsForwardedThereAndTheOldForwardingGoes) {
    ASSERT_TRUE(home.startDaemon("upnp"));
    Program h("quivelo-host");
    ASSERT_GE(host(h), 0) << h.errors().toStdString();
    ASSERT_TRUE(home.forwardings().contains(rule(7775))) << home.forwardings().toStdString();
    // The router's DHCP hands the machine another address while the host runs.
    home.runInHome({"sh", "-c",
                    "dev=$(ls /sys/class/net | grep qrh) && ip addr del 10.78.0.2/24 dev $dev && "
                    "ip addr add 10.78.0.5/24 dev $dev && ip route add default via 10.78.0.1"});
    EXPECT_TRUE(
        waitUntil([&] { return home.forwardings().contains(rule(7775, "10.78.0.5")); }, 45000))
        << home.forwardings().toStdString() << h.errors().toStdString();
    EXPECT_FALSE(home.forwardings().contains(rule(7775))) << "the old one goes";
    EXPECT_TRUE(playerFromOutsideSits(h, 7775)) << h.errors().toStdString();
}

TEST_F(RouterTest, TheLobbyIsToldTheRoutersOutsidePortAndAFriendOutsideJoinsByTheCode) {
    ASSERT_TRUE(home.startDaemon("upnp"));
    // Outside port 7775 goes to another machine, so the table's is 7776: a lobby told
    // the game's own port would find no table there.
    home.runInHome({"upnpc", "-a", "10.78.0.3", "7775", "7775", "TCP"});
    Program lobby("quivelo-lobby");
    const QString lobbyPlace = startLobbyOutside(lobby);
    ASSERT_FALSE(lobbyPlace.isEmpty()) << lobby.errors().toStdString();

    Program h("quivelo-host");
    h.start({"--forward-port", "--no-announce", "--lobby", lobbyPlace}, home.inHome());
    QRegularExpressionMatch listed;
    ASSERT_TRUE(waitUntil(
        [&] {
            listed = QRegularExpression("quivelo-host: The lobby lists this table: (\\S+)\n")
                         .match(QString::fromUtf8(h.errors()));
            return listed.hasMatch();
        },
        15000))
        << h.errors().toStdString();
    EXPECT_EQ(outcome(h), "Friends on the internet join at quivelo://1.2.3.4:7776");
    EXPECT_FALSE(h.errors().contains("could not reach")) << h.errors().toStdString();
    EXPECT_TRUE(listed.captured(1).startsWith("quivelo://" + lobbyPlace + "/"));

    Program bot("quivelo-bot");
    bot.start({"--link", listed.captured(1), "--name", "Faraway"}, home.inOutside());
    EXPECT_TRUE(waitUntil(
        [&] { return QString::fromUtf8(h.errors()).contains("Faraway logged in"); }, 15000))
        << bot.errors().toStdString() << h.errors().toStdString();
    bot.stop();
}

// A router that forwards nothing: the lobby's visit finds no table, so the host is
// told why and the table is not listed; the home plays on.
TEST_F(RouterTest, ATableNoRouterForwardsIsNotListedAndItsHostIsToldWhy) {
    Program lobby("quivelo-lobby");
    const QString lobbyPlace = startLobbyOutside(lobby);
    ASSERT_FALSE(lobbyPlace.isEmpty()) << lobby.errors().toStdString();
    Program h("quivelo-host");
    h.start({"--no-announce", "--lobby", lobbyPlace}, home.inHome());
    ASSERT_TRUE(said(h,
                     "quivelo-host: The lobby could not reach this table: friends on the "
                     "internet cannot join it.",
                     15000))
        << h.errors().toStdString();
    EXPECT_FALSE(h.errors().contains("lists this table")) << h.errors().toStdString();

    Program list("quivelo-bot");
    list.start({"--lobby", lobbyPlace, "--list"}, home.inOutside());
    ASSERT_TRUE(list.waitForExit(15000));
    EXPECT_EQ(list.exitCode(), 0) << list.errors().toStdString();
    EXPECT_EQ(list.output(), "");

    Program bot("quivelo-bot");
    bot.start({"--host", "10.78.0.2", "--name", "Homebody"}, home.inHome());
    EXPECT_TRUE(waitUntil([&] { return h.errors().contains("Homebody logged in"); }, 10000))
        << h.errors().toStdString();
    bot.stop();
}

// A home behind a router that forwards nothing and maps every connection to a
// port of its own choosing: the lobby hands the host its relay, the table is listed
// as relayed, a player the lobby announced joins by the code and plays a game to
// its end while a stranger going straight to the relayed address is turned away,
// and the table is relayed again after the relay restarts.
TEST_F(RouterTest, ATableNoRouterForwardsIsPlayedThroughTheLobbysRelay) {
    const QString id = home.routerNamespace().mid(QString("qrouter").size());
    ASSERT_EQ(
        shell("ip netns exec " + home.routerNamespace() +
              " nft flush chain inet nat postrouting && ip netns exec " + home.routerNamespace() +
              " nft add rule inet nat postrouting oifname qro" + id + " masquerade fully-random"),
        0);
    // The relay has an address of its own on the outside machine, so its connections
    // to the host are not taken for the player's.
    const QString outside = home.inOutside()[3];
    ASSERT_EQ(shell("ip -n " + outside + " addr add 198.51.100.3/24 dev qoo" + id + " && ip -n " +
                    outside + " addr add 198.51.100.4/24 dev qoo" + id),
              0);
    testsupport::Coturn relay("198.51.100.3", outside, 3600);
    QString why;
    ASSERT_TRUE(relay.start(&why)) << why.toStdString();
    QTemporaryDir dir;
    QFile secret(dir.filePath("turn-secret"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write(QByteArray(testsupport::Coturn::kSecret) + "\n");
    secret.close();
    Program lobby("quivelo-lobby");
    const QString lobbyPlace = startLobbyOutside(
        lobby, {"--turn", "198.51.100.3", "--turn-secret-file", secret.fileName()});
    ASSERT_FALSE(lobbyPlace.isEmpty()) << lobby.errors().toStdString();

    Program h("quivelo-host");
    h.start({"--no-announce", "--lobby", lobbyPlace, "--name", "Far table"}, home.inHome());
    const QRegularExpression relayed(
        "quivelo-host: Friends on the internet join through the lobby's relay: (\\S+)\n");
    ASSERT_TRUE(waitUntil([&] { return relayed.match(QString(h.errors())).hasMatch(); }, 20000))
        << h.errors().toStdString() << lobby.errors().toStdString();
    const QString link = relayed.match(QString(h.errors())).captured(1);

    Program list("quivelo-bot");
    list.start({"--lobby", lobbyPlace, "--list"}, home.inOutside());
    ASSERT_TRUE(list.waitForExit(15000));
    const QStringList entry = QString(list.output()).trimmed().split('\t');
    ASSERT_EQ(entry.size(), 7) << list.output().toStdString();
    EXPECT_EQ(entry[2], "Far table");
    EXPECT_EQ(entry[6], "relayed");
    EXPECT_TRUE(entry[1].startsWith("198.51.100.3:")) << entry[1].toStdString();

    // A stranger at another address who goes straight to the relayed address never
    // reaches the table: the lobby did not announce him.
    const QStringList place = entry[1].split(':');
    QProcess stranger;
    stranger.start(
        "ip", home.inOutside().mid(3) +
                  QStringList{
                      "/usr/bin/python3", "-c",
                      "import "
                      "socket,sys\ns=socket.socket()\ns.bind(('198.51.100.4',0))\ns.settimeout(3)\n"
                      "s.connect((sys.argv[1],int(sys.argv[2])))\n"
                      "try: print(s.recv(100))\nexcept OSError as e: print('closed', e)\n",
                      place[0], place[1]});
    stranger.waitForFinished(10000);
    const QByteArray heard = stranger.readAllStandardOutput() + stranger.readAllStandardError();
    EXPECT_FALSE(heard.contains("CMD_sendlogininfo")) << heard.toStdString();

    // The player the lobby lets in sits in seat 1 and plays Vuzi to the end.
    Program bot("quivelo-bot");
    bot.start({"--link", link, "--name", "Faraway", "--start", "n", "--games", "1"},
              home.inOutside());
    EXPECT_TRUE(waitUntil([&] { return h.errors().contains("Faraway logged in"); }, 15000))
        << bot.errors().toStdString() << h.errors().toStdString();
    // Seated as coming from his own address, not the relay's.
    const QString seat =
        QRegularExpression("seat (\\d): Faraway logged in").match(QString(h.errors())).captured(1);
    EXPECT_TRUE(h.errors().contains("seat " + seat.toLatin1() + ": connection from 198.51.100.2\n"))
        << h.errors().toStdString();
    ASSERT_TRUE(bot.waitForExit(240000)) << bot.output().toStdString();
    EXPECT_EQ(bot.exitCode(), 0) << bot.errors().toStdString();
    EXPECT_TRUE(bot.output().contains("winner: ")) << bot.output().toStdString();

    // A friend with the desktop program follows the same code link and sits down.
    XDisplay x;
    ASSERT_TRUE(x.ready()) << "needs Xvfb and xdotool (scripts/install-deps installs them)";
    Program window("quivelo");
    window.setEnvironment("QT_QPA_PLATFORM", "xcb");
    window.setEnvironment("DISPLAY", x.name());
    window.setEnvironment("LSAN_OPTIONS",
                          "suppressions=" QUIVELO_SOURCE_DIR "/tests/fuzz/lsan.supp");
    QFile settings(window.programDir() + "/vantlobby.ini");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Quivelo]\nPlayername=Wendy\n");
    settings.close();
    window.start({link.toLower()}, home.inOutside());
    EXPECT_TRUE(waitUntil([&] { return h.errors().contains("Wendy logged in"); }, 20000))
        << window.errors().toStdString() << h.errors().toStdString();
    window.stop();

    // The relay goes and comes back: the host says so, and the table is relayed and
    // listed again well within a minute of its return.
    relay.kill();
    EXPECT_TRUE(
        waitUntil([&] { return h.errors().contains("The lobby's relay cannot be had"); }, 20000))
        << h.errors().toStdString();
    ASSERT_TRUE(relay.start(&why)) << why.toStdString();
    EXPECT_TRUE(waitUntil([&] { return QString(h.errors()).count(relayed) >= 2; }, 60000))
        << h.errors().toStdString();
}
