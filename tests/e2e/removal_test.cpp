// Watching and removal with real programs: the hosting player, in a real window
// driven as a player drives it, watches and then removes a joined player (after a
// question he first answers No), whose program ends while the others see him go,
// and who cannot come back to the table.
#include <gtest/gtest.h>

#include "tests/e2e/program.h"
#include "tests/e2e/xdisplay.h"
#include "tests/support/eventloop.h"
#include "tests/support/peer.h"

using testsupport::waitUntil;

namespace {
constexpr quint16 kGamePort = 7775;
// Seat 3's name label in the main window, below the menu bar.
constexpr int kSeat3X = 34, kSeat3Y = 182;

// Right-clicks seat 3's name, chooses "Remove From Game", and answers the question
// that follows with `keys` in the question's own window.
void removeSeat3(XDisplay& x, const QString& window, Program& host, const QStringList& keys) {
    const int asked = host.errors().count("Remove Bob from the game?");
    x.xdotool({"windowfocus", "--sync", window});
    x.xdotool({"mousemove", "--window", window, QString::number(kSeat3X), QString::number(kSeat3Y),
               "click", "3"});
    testsupport::spin(300);
    x.xdotool({"mousemove_relative", "20", "10", "click", "1"});
    ASSERT_TRUE(
        waitUntil([&] { return host.errors().count("Remove Bob from the game?") > asked; }, 10000));
    QString question;
    ASSERT_TRUE(waitUntil([&] {
        for (const QString& id : x.xdotool({"search", "--onlyvisible", "--pid",
                                            QString::number(host.pid()), "--name", "^Quivelo$"})
                                     .split('\n', Qt::SkipEmptyParts))
            if (id != window) question = id;
        return !question.isEmpty();
    }));
    x.xdotool({"windowfocus", "--sync", question});
    x.keys(keys);
}

}  // namespace

TEST(Removal, TheHostingPlayerWatchesThenRemovesAJoinedPlayer) {
    XDisplay x;
    if (!x.ready()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs them)";
    Program host("quivelo");
    host.setEnvironment("QT_QPA_PLATFORM", "xcb");
    host.setEnvironment("DISPLAY", x.name());
    host.setEnvironment("QUIVELO_CHAT_LOG", "1");
    host.start({"Ann", "127.0.0.1", "true"});
    // Ann's own window takes seat 1 first, however slowly it starts.
    ASSERT_TRUE(waitUntil([&] { return host.errors().contains("You are Connected."); }, 30000))
        << host.errors().toStdString();
    TestClient cat;  // seat 2
    ASSERT_TRUE(waitUntil([&] { return cat.connectTo(kGamePort, 200); }, 15000));
    EXPECT_EQ(cat.waitFor("CMD_sendlogininfo"), "CMD_sendlogininfo+2");
    cat.send("CMD_logininfo+2+2.0.10+Cat");
    const QString window = x.window("Quivelo");  // Ann's, before Bob's opens
    ASSERT_FALSE(window.isEmpty());
    Program bob("quivelo");
    bob.setEnvironment("QT_QPA_PLATFORM", "xcb");
    bob.setEnvironment("DISPLAY", x.name());
    bob.start({"Bob", "127.0.0.1", "false"});
    ASSERT_FALSE(cat.waitFor("CMD_newplayerinfo+3+Bob", 10000).isEmpty());

    // Bob's window opened last, over Ann's.
    x.xdotool({"windowraise", window});
    x.xdotool({"windowfocus", "--sync", window});
    x.xdotool({"mousemove", "--window", window, "300", "150"});
    // Options, then up from its first item to the last: "Just Watch".
    x.keys({"alt", "Right", "Down", "Up", "Return"});
    EXPECT_EQ(cat.waitFor("CMD_justwatching"), "CMD_justwatching+1+1");

    removeSeat3(x, window, host, {"Return"});  // No, the default
    testsupport::spin(500);
    EXPECT_FALSE(bob.errors().contains("removed")) << "No keeps him at the table";
    removeSeat3(x, window, host, {"alt+y"});
    ASSERT_TRUE(waitUntil(
        [&] { return bob.errors().contains("The host removed you from the game."); }, 10000));
    // Closing the notice ends the program; which of Bob's windows has the notice
    // is not known here, and Return in the main window's empty chat line does nothing.
    const QStringList bobs = x.xdotool({"search", "--onlyvisible", "--pid",
                                        QString::number(bob.pid()), "--name", "^Quivelo$"})
                                 .split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(bob.running()) << "the program waits until the player has read it";
    for (const QString& id : bobs) {
        if (!bob.running()) break;
        x.xdotool({"windowfocus", "--sync", id});
        x.keys({"Return"});
        bob.waitForExit(1000);
    }
    EXPECT_TRUE(bob.waitForExit(10000)) << "the removed player's program ends";
    EXPECT_EQ(cat.waitFor("CMD_playerdisconnected"), "CMD_playerdisconnected+3+Bob");
    EXPECT_TRUE(host.running());

    // Back at once, from the same address: the table keeps him out.
    bob.start({"Bob", "127.0.0.1", "false"});
    EXPECT_TRUE(waitUntil(
        [&] { return bob.errors().contains("The host removed you from this table."); }, 10000))
        << bob.errors().toStdString() << host.errors().toStdString();
    EXPECT_TRUE(cat.waitFor("CMD_newplayerinfo+3", 500).isEmpty());
}
