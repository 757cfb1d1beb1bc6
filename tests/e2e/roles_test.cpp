// The desktop program's roles, checked on the real program: what it listens on and
// what it connects to for each command line.
#include <gtest/gtest.h>

#include "tests/e2e/program.h"
#include "tests/e2e/xdisplay.h"
#include "tests/support/eventloop.h"
#include "tests/support/peer.h"

using testsupport::spin;
using testsupport::waitUntil;

namespace {
// The game port that the program hosts on or joins, and the lobby port it links to.
constexpr quint16 kGamePort = 7775;
constexpr quint16 kLobbyPort = 9001;
// Ends each message on the game connection, as in the writes and the expected answer below.
const char kEnd = char(0xFF);
}  // namespace

// Three arguments (name, host address, "false") make the program join the given host.
TEST(Roles, JoinConnectsToTheGivenHostOpensTheLobbyLinkAndAnswersTheLogin) {
    TestListener host(kGamePort), lobby(kLobbyPort);
    ASSERT_TRUE(host.listening() && lobby.listening());
    Program quivelo("quivelo");
    quivelo.start({"Ann", "127.0.0.1", "false"});
    ASSERT_TRUE(
        waitUntil([&] { return host.connections() == 1 && lobby.connections() == 1; }, 10000))
        << quivelo.errors().toStdString();
    QTcpSocket* game = host.socket(0);
    spin(100);
    // Checked before the listener writes anything, so any early bytes from the client show up
    // here.
    EXPECT_EQ(game->readAll(), "") << "the client sends nothing until the host speaks";
    // The listener offers seat 3; the client must answer with the same seat number.
    game->write(QByteArray("CMD_sendlogininfo+3") + kEnd);
    QByteArray answer;
    // The login, then at once the first question whether the host is there.
    const QByteArray expected =
        QByteArray("CMD_logininfo+3+2.0.10+Ann") + kEnd + "CMD_areyouthere+3" + kEnd;
    // Bytes gather until there are at least as many as expected; the exact comparison below then
    // fails on extra or different bytes.
    ASSERT_TRUE(waitUntil([&] { return (answer += game->readAll()).size() >= expected.size(); }));
    EXPECT_EQ(answer, expected);
    EXPECT_EQ(lobby.received(0), "") << "nothing is sent on the lobby link";
}

TEST(Roles, TrueWithACapitalLetterJoinsInstead) {
    TestListener host(kGamePort), lobby(kLobbyPort);
    Program quivelo("quivelo");
    // A fourth argument is ignored, and "True" with a capital letter does not choose hosting.
    quivelo.start({"Ann", "127.0.0.1", "True", "extra"});
    ASSERT_TRUE(
        waitUntil([&] { return host.connections() == 1 && lobby.connections() == 1; }, 10000));
    spin(200);
    EXPECT_TRUE(quivelo.running());
    // A listen attempt would have printed a line containing "Listen".
    EXPECT_FALSE(quivelo.errors().contains("Listen")) << "it never tried to listen";
}

TEST(Roles, HostListensAndConnectsItsOwnClientWhateverTheAddress) {
    TestListener lobby(kLobbyPort);
    Program quivelo("quivelo");
    // An address no client could reach: the client still reaches the program's own game port.
    quivelo.start({"Ann", "10.255.255.1", "true"});
    ASSERT_TRUE(waitUntil([&] { return lobby.connections() == 1; }, 10000))
        << quivelo.errors().toStdString();
    TestClient second;
    // A second client at the program's game port shows that it listens there.
    ASSERT_TRUE(second.connectTo(kGamePort));
    // The hosting player's own client took seat 1, so a second connection gets seat 2.
    EXPECT_EQ(second.waitFor("CMD_sendlogininfo"), "CMD_sendlogininfo+2");
    spin(300);  // lets the hosting player's own login go first
    second.send("CMD_logininfo+2+2.0.10+Bob");
    EXPECT_EQ(second.waitFor("CMD_existingplayers"), "CMD_existingplayers+1+Ann");
}

// No arguments at all: the program hosts a solo game under the name "You".
TEST(Roles, SoloHostsAndLogsInAsYou) {
    TestListener lobby(kLobbyPort);
    Program quivelo("quivelo");
    quivelo.start({});
    TestClient other;
    ASSERT_TRUE(waitUntil([&] { return other.connectTo(kGamePort, 200); }, 10000));
    // Seat 1 is already the program's own player, so the client is offered seat 2.
    EXPECT_EQ(other.waitFor("CMD_sendlogininfo"), "CMD_sendlogininfo+2");
    spin(300);
    other.send("CMD_logininfo+2+2.0.10+Bob");
    EXPECT_EQ(other.waitFor("CMD_existingplayers"), "CMD_existingplayers+1+You");
    spin(200);
    EXPECT_EQ(lobby.connections(), 0) << "a solo game opens no lobby link";
}

// With fewer than three arguments the program stays open but connects nowhere; 1.5 s is given for
// any connection to appear.
TEST(Roles, OneOrTwoArgumentsDoNothing) {
    TestListener host(kGamePort), lobby(kLobbyPort);
    Program one("quivelo"), two("quivelo");
    one.start({"Ann"});
    two.start({"Ann", "127.0.0.1"});
    spin(1500);
    EXPECT_TRUE(one.running());
    EXPECT_TRUE(two.running());
    EXPECT_EQ(host.connections(), 0);
    EXPECT_EQ(lobby.connections(), 0);
}

TEST(Roles, ASecondCopyEndsWithoutConnecting) {
    TestListener host(kGamePort), lobby(kLobbyPort);
    Program first("quivelo");
    first.start({"Ann", "127.0.0.1", "false"});
    ASSERT_TRUE(waitUntil([&] { return host.connections() == 1; }, 10000));
    // Shares the first copy's runtime directory, which is what makes it a second copy.
    Program second("quivelo", first.runtimeDir());
    second.start({"Bob", "127.0.0.1", "false"});
    ASSERT_TRUE(second.waitForExit(5000));
    EXPECT_EQ(second.exitCode(), 0);
    spin(300);
    // Connection counts unchanged: the second copy opened neither a game nor a lobby link.
    EXPECT_EQ(host.connections(), 1);
    EXPECT_EQ(lobby.connections(), 1);
    EXPECT_TRUE(first.running());
}

TEST(Roles, AFailedListenIsShownAndTheRestOfTheRoleIsSkipped) {
    // The listener already holds the game port, so the program's own listen fails.
    TestListener occupied(kGamePort), lobby(kLobbyPort);
    Program quivelo("quivelo");
    quivelo.start({"Ann", "127.0.0.1", "true"});
    ASSERT_TRUE(waitUntil(
        [&] { return quivelo.errors().contains("Another program is using port 7775"); }, 10000))
        << quivelo.errors().toStdString();
    spin(300);
    EXPECT_TRUE(quivelo.running()) << "the window stays open";
    EXPECT_EQ(occupied.connections(), 0) << "the client is not connected";
    EXPECT_EQ(lobby.connections(), 0) << "the lobby link is not opened";
}

TEST(Roles, AnUnknownHostNameIsShown) {
    TestListener lobby(kLobbyPort);
    Program quivelo("quivelo");
    // The .invalid domain never resolves, so the lookup error is certain.
    quivelo.start({"Ann", "no-such-host.invalid", "false"});
    ASSERT_TRUE(waitUntil(
        [&] { return quivelo.errors().contains("Host Lookup - Could Not Find Host Entry"); },
        10000));
    EXPECT_TRUE(quivelo.running());
}

TEST(Roles, TheHostClosingTheConnectionIsExplainedAndClosingTheBoxEndsTheProgram) {
    XDisplay x;
    // The notice is a window that is closed with a key, so this test needs a display.
    if (!x.ready()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs them)";
    TestListener host(kGamePort), lobby(kLobbyPort);
    Program quivelo("quivelo");
    quivelo.setEnvironment("QT_QPA_PLATFORM", "xcb");
    quivelo.setEnvironment("DISPLAY", x.name());
    // Leak suppressions for the sanitizer run at exit, so the exit code checked below reflects the
    // program.
    quivelo.setEnvironment("LSAN_OPTIONS",
                           "suppressions=" QUIVELO_SOURCE_DIR "/tests/fuzz/lsan.supp");
    quivelo.start({"Ann", "127.0.0.1", "false"});
    ASSERT_TRUE(waitUntil([&] { return host.connections() == 1; }, 10000));
    host.socket(0)->write(QByteArray("CMD_sendlogininfo+1") + kEnd);
    ASSERT_TRUE(waitUntil([&] { return host.received(0).contains("CMD_logininfo"); }));
    // The host drops the link after the login, which is when the lost-connection notice appears.
    host.socket(0)->close();
    ASSERT_TRUE(waitUntil(
        [&] { return quivelo.errors().contains("The connection to the host was lost."); }, 10000));
    spin(300);
    EXPECT_TRUE(quivelo.running()) << "the program waits until the player has read it";
    // Return closes the notice, and closing it ends the program with exit code 0.
    x.keys({"Return"});
    ASSERT_TRUE(quivelo.waitForExit(5000));
    EXPECT_EQ(quivelo.exitCode(), 0) << quivelo.errors().toStdString();
}

TEST(Roles, ABotJoiningASoloGameTakesSeatTwoFromVuzi) {
    Program quivelo("quivelo");
    quivelo.start({});
    // The probe only shows that the game port is open; it takes seat 2 until it closes.
    TestClient probe;  // waits for the host to be up
    ASSERT_TRUE(waitUntil([&] { return probe.connectTo(kGamePort, 200); }, 10000));
    probe.socket().close();
    Program bot("quivelo-bot");
    bot.start({"--port", QString::number(kGamePort), "--name", "Robo"});
    // The bot prints the table's seats, and seat 1 is the hosting player "You".
    ASSERT_TRUE(waitUntil([&] { return bot.output().contains("seat 1: You"); }, 10000))
        << bot.output().toStdString() << bot.errors().toStdString();
    // The probe left seat 2 free again, so the bot sits there in place of Vuzi.
    EXPECT_TRUE(bot.output().contains("Robo sits in seat 2"));
}
