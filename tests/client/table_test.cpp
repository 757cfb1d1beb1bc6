// A joined window at a table it can count on: seat 1 starts games, a host that
// falls silent is noticed and forgiven, a restarted program claims its seat back,
// and names (however odd) never decide who won or garble a line.
#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>

#include "client/connectionwatch.h"
#include "client/startup.h"
#include "client/tchat.h"
#include "client/turnmarks.h"
#include "platform/inifile.h"
#include "tests/client/windowfixture.h"
#include "tests/support/eventloop.h"

using testsupport::spin;
using testsupport::waitUntil;

namespace {

// Returns the host-silent box only while it is shown, so a box that exists but is hidden counts as
// no box.
QMessageBox* silentBox(Tchat& w) {
    auto* box = w.findChild<QMessageBox*>("hostSilentBox");
    return box && box->isVisible() ? box : nullptr;
}

}  // namespace

TEST_F(FakeHostTest, SeatOneStartsGamesAndHearsWhyItsTeamGameIsNormal) {
    joinAs("Ann", 2);
    // At seat 2 the player cannot start a game of either kind.
    EXPECT_FALSE(w().StartGame1->isEnabled());
    EXPECT_FALSE(w().StartTeamGame1->isEnabled());
    // Once the host offers seat 1, both start actions become enabled.
    hostSends("CMD_sendlogininfo+1");  // the table's seat 1 is free again
    ASSERT_TRUE(waitUntil([&] { return w().StartGame1->isEnabled(); }));
    EXPECT_TRUE(w().StartTeamGame1->isEnabled());
    // Reads and discards everything written so far, so the next check sees only the start request.
    requests();
    hostSendsAll({"CMD_newplayerinfo+1+Ann", "CMD_existingplayers+3+Cat"});
    w().StartTeamGame1->trigger();
    // The trailing "t" asks for a team game.
    EXPECT_EQ(requests(), QList<QByteArray>({"CMD_startgame+1+t"}));
    // The host answers with "n" because only two players are seated, and the window explains this
    // once. The repeated answer adds no second notice, as the count below shows.
    hostSendsAll({"CMD_startgame+1+n"});
    EXPECT_TRUE(chatLines().contains("A team game needs four players; this is a normal game."));
    hostSendsAll({"CMD_startgame+1+n"});
    EXPECT_EQ(chatLines().count("A team game needs four players; this is a normal game."), 1);
}

TEST_F(FakeHostTest, WinnersAreFramedBySeatAndOddNamesStayWhole) {
    // The player's own name contains " and ", the same joiner used for several winners, so the
    // frames have to come from seats, not from names.
    joinAs("Ann and Bob", 1);
    hostSendsAll({"CMD_newplayerinfo+1+Ann and Bob", "CMD_existingplayers+2+%5",
                  "CMD_existingplayers+3+Ann", "CMD_existingplayers+4+Bob", "CMD_nextplayer+2",
                  "CMD_endturn+2+40+20+20+S"});
    EXPECT_TRUE(chatLines().contains("%5: 20, 20, S - score 40"));
    // winningseats decides the frames; the winner line only supplies the text of the chat notice.
    hostSendsAll({"CMD_winningseats+1", "CMD_winner+Ann and Bob"});
    EXPECT_TRUE(w().turnMarks().framed(1));
    for (int seat = 2; seat <= 4; ++seat)
        EXPECT_FALSE(w().turnMarks().framed(seat)) << seat;
    EXPECT_TRUE(chatLines().contains("Ann and Bob has Won the Game!"));
    // A new winningseats replaces the earlier frames: seat 1 loses its frame.
    hostSendsAll({"CMD_winningseats+3+4", "CMD_winner+Ann and Bob"});
    EXPECT_TRUE(w().turnMarks().framed(3) && w().turnMarks().framed(4));
    EXPECT_FALSE(w().turnMarks().framed(1));
    // A winner who leaves takes his frame along.
    hostSendsAll({"CMD_playerdisconnected+3+Ann"});
    EXPECT_FALSE(w().turnMarks().framed(3));
    EXPECT_TRUE(w().turnMarks().framed(4));
}

TEST_F(FakeHostTest, ANewTurnStartsWithEmptyDarts) {
    joinAs("Ann", 1);
    // A throw and a placement for seat 2 leave dice showing on the board.
    hostSendsAll({"CMD_newplayerinfo+1+Ann", "CMD_startgame+1+n", "CMD_nextplayer+2",
                  "CMD_thedart+3+1+5+2+6+2+4+1+6+5+3+4+", "CMD_placedice+2+3+1+1+1"});
    ASSERT_TRUE(visible("image_dice1"));
    // The next turn hides all twelve dice and sets each dart label back to "0".
    hostSendsAll({"CMD_nextplayer+1"});
    for (int die = 1; die <= 12; ++die)
        EXPECT_FALSE(visible(QString("image_dice%1").arg(die))) << die;
    for (int dart = 1; dart <= 3; ++dart)
        EXPECT_EQ(text(QString("label_dart%1").arg(dart)), "0");
}

TEST_F(FakeHostTest, AHostThatAnsweredAndFellSilentIsNoticedAndForgiven) {
    joinAs("Ann", 2);
    // Shortened liveness times let a question go out within the 500 ms spin below.
    w().connection().liveness().setTimes(40, 300);
    spin(500);
    EXPECT_TRUE(requests().contains("CMD_areyouthere+2"));
    EXPECT_FALSE(silentBox(w())) << "a host that never answered is not judged";

    // The first answer is what arms the check; after that, silence brings up the box within two
    // seconds.
    hostSends("CMD_iamhere+");
    ASSERT_TRUE(waitUntil([&] { return silentBox(w()) != nullptr; }, 2000));
    EXPECT_EQ(silentBox(w())->text(), "The host is not answering.");
    // A later answer closes the box, and play goes on.
    hostSends("CMD_iamhere+");
    ASSERT_TRUE(waitUntil([&] { return silentBox(w()) == nullptr; }));
    EXPECT_TRUE(w().isVisible()) << "the game goes on";

    // Leave ends the game for this player.
    ASSERT_TRUE(waitUntil([&] { return silentBox(w()) != nullptr; }, 2000));
    // Clicks the box's button labelled Leave, which closes the window.
    for (QAbstractButton* b : silentBox(w())->buttons())
        if (b->text() == "Leave") b->click();
    EXPECT_TRUE(waitUntil([&] { return !w().isVisible(); }));
}

// Claiming the seat back is tested with the real programs (table_test in e2e).
TEST_F(FakeHostTest, TheSeatKeyIsShownOnlyToTheTableThatGaveIt) {
    const QByteArray key = "00112233445566778899aabbccddeeff";
    joinAs("Bob", 2);
    // Only the key for the player's own seat 2 is kept; seat 3's key is ignored.
    hostSendsAll({"CMD_seatkey+2+" + key, "CMD_seatkey+3+" + QByteArray(32, 'f')});
    // The key is stored after the table's address and port, so it belongs to this table alone.
    EXPECT_EQ(platform::settingsFile().readString("Quivelo", "Seatkey", ""),
              QString("127.0.0.1 %1 ").arg(host.serverPort()) + key)
        << "kept for this table; another seat's key is not this player's";
    // A table elsewhere is not shown the key.
    QTcpServer other;
    // A second listener on another port stands for a different table at the same address.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
    createWindows({"Bob", "127.0.0.1", "false"});
    w().startup().setGamePort(other.serverPort());
    w().show();
    ASSERT_TRUE(waitUntil([&] { return other.hasPendingConnections(); }));
    QTcpSocket* elsewhere = other.nextPendingConnection();
    elsewhere->write("CMD_sendlogininfo+2" + QByteArray(1, char(0xFF)));
    ASSERT_TRUE(waitUntil([&] { return state().loggedin; }));
    spin(50);
    // Having logged in at the other table, the window sends no comeback request in the time given.
    EXPECT_FALSE(elsewhere->readAll().contains("CMD_comeback"));
}

TEST_F(FakeHostTest, TheTurnCallsAPlayerWhoseWindowIsInTheBackground) {
    joinAs("Ann", 1);
    hostSendsAll({"CMD_newplayerinfo+1+Ann", "CMD_existingplayers+2+Bob"});
    // Another window takes focus and puts the game window in the background.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return other.isActiveWindow(); }));
    // Seat 2's turn plays no sound; seat 1's turn plays YOURTURN exactly once.
    hostSendsAll({"CMD_nextplayer+2", "CMD_nextplayer+1"});
    EXPECT_EQ(sounds.count("YOURTURN"), 1) << "for his own turn only";

    w().activateWindow();
    ASSERT_TRUE(waitUntil([&] { return w().isActiveWindow(); }));
    // With the game window active, the same two turns add no sound.
    hostSendsAll({"CMD_nextplayer+2", "CMD_nextplayer+1"});
    EXPECT_EQ(sounds.count("YOURTURN"), 1) << "a player looking at the board needs no call";
}
