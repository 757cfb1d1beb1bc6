// The first start under a window manager, as a newcomer sees it: both windows
// wholly on the screen, the keyboard in the window in front, and on a wide screen
// the download window beside the game rather than over it. A stray key there picks
// the solo game, never the download.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "tests/e2e/program.h"
#include "tests/e2e/xdisplay.h"
#include "tests/support/eventloop.h"

TEST(Placement, TheFirstStartOpensBothWindowsOnTheScreenWithTheKeyboardInFront) {
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(screen.width());
        XDisplay x(screen, true);
        if (!x.ready()) GTEST_SKIP() << "needs Xvfb, xdotool and openbox";
        Program quivelo("quivelo");
        quivelo.setEnvironment("QT_QPA_PLATFORM", "xcb");
        quivelo.setEnvironment("DISPLAY", x.name());
        quivelo.start({});
        const QString download = x.window("Download The Vant11 Lobby");
        ASSERT_FALSE(download.isEmpty());
        const QString main = x.window("Quivelo");
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return x.xdotool({"getactivewindow"}) == download;
        })) << "the keyboard is in "
            << x.xdotool({"getactivewindow", "getwindowname"}).toStdString();
        const QRect whole(QPoint(0, 0), screen);
        const QRect game = x.geometry(main), offer = x.geometry(download);
        // The title bar above each client area is on the screen too.
        EXPECT_TRUE(whole.contains(game.adjusted(0, -20, 0, 0)))
            << game.y() << "+" << game.height();
        EXPECT_TRUE(whole.contains(offer.adjusted(0, -20, 0, 0)))
            << offer.y() << "+" << offer.height();
        EXPECT_EQ(game.intersects(offer), screen.width() < 1600);
        // Space, meant to throw the dice, plays solo: the offer goes away unfetched.
        x.keys({"space"});
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return x.xdotool({"search", "--onlyvisible", "--name", "Download The Vant11 Lobby"})
                .isEmpty();
        }));
        EXPECT_FALSE(QFileInfo::exists(quivelo.programDir() + "/vant11lobbysetup.exe"));
    }
}
