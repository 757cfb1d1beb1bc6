// A whole solo game against Vuzi played with key presses alone in the real window on
// a private X server: the start and each turn by Space, the arrows, Enter and A; on a
// machine without sound.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>

#include "tests/e2e/program.h"
#include "tests/e2e/xdisplay.h"
#include "tests/support/eventloop.h"

using testsupport::waitUntil;

TEST(Keyboard, AWholeSoloGameIsPlayedWithKeysAlone) {
    // The solo game hosts on the game's fixed port: in a network of the test's own.
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    XDisplay x;
    if (!x.ready()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs them)";
    Program quivelo("quivelo");
    quivelo.setEnvironment("QT_QPA_PLATFORM", "xcb");
    quivelo.setEnvironment("DISPLAY", x.name());
    quivelo.setEnvironment("QUIVELO_CHAT_LOG", "1");
    quivelo.setEnvironment("PULSE_SERVER", "unix:/nonexistent/quivelo-test");  // no audio device
    // The sanitizer's table of suppressions would read as the program's own lines.
    quivelo.setEnvironment("LSAN_OPTIONS", "print_suppressions=0:suppressions=" QUIVELO_SOURCE_DIR
                                           "/tests/fuzz/lsan.supp");
    quivelo.start({});
    const QString window = x.window("Quivelo");
    ASSERT_FALSE(window.isEmpty());
    // The solo start puts the download window in front; the keys go to the game's.
    ASSERT_FALSE(x.window("Download The Vant11 Lobby").isEmpty());
    ASSERT_TRUE(x.focus(window));
    auto log = [&] { return QString::fromUtf8(quivelo.errors()); };
    auto won = [&] { return log().contains(" Won the Game!"); };
    const QString hint = "Press Space or choose File > Start Game to begin.";
    ASSERT_TRUE(waitUntil([&] { return log().contains(hint); }, 10000)) << log().toStdString();
    EXPECT_GT(log().indexOf(hint), log().indexOf("Loading Solo Game..Please wait."));

    x.keys({"space"});
    ASSERT_TRUE(waitUntil([&] { return log().contains("You has started a game."); }, 5000))
        << log().toStdString();
    // Whoever moves first, the keys do nothing until the player's turn, then play it:
    // each of his turns ends in a result line of his.
    QElapsedTimer clock;
    clock.start();
    int turns = 0;
    while (!won() && clock.elapsed() < 240000) {
        x.xdotool({"key", "--delay", "80", "space", "Right", "Right", "Left", "Return", "Return",
                   "Right", "Return", "a"});
        if (waitUntil([&] { return won() || log().count("You: ") > turns; }, 1000))
            turns = int(log().count("You: "));
    }
    ASSERT_TRUE(won()) << log().toStdString();
    EXPECT_GE(turns, 3) << "the player's own turns were played";
    quivelo.stop();
    const QStringList complaints =
        log().split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^(?!chat )"));
    EXPECT_LE(complaints.size(), 1) << "no sound says so once: " << log().toStdString();
}
