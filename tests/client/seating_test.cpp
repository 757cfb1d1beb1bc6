// The window's seating and dispatch against a host played by the test.
#include <QAction>
#include <QLabel>

#include "client/startup.h"
#include "client/tchat.h"
#include "client/tspylist.h"
#include "tests/client/windowfixture.h"
#include "tests/support/eventloop.h"

using testsupport::spin;
using testsupport::waitUntil;

// Drives the login handshake by hand: the window connects to the test's listening host, sends
// nothing until the host offers a seat, and then answers with its login and a first liveness
// question.
TEST_F(FakeHostTest, LoginAnswerAndArrivals) {
    createWindows({"Ann", "127.0.0.1", "false"});
    // The game port has to point at the test's host before show(), because the test waits for the
    // connection to arrive only after show().
    w().startup().setGamePort(host.serverPort());
    EXPECT_FALSE(state().loggedin);
    w().show();
    ASSERT_TRUE(waitUntil([&] { return host.hasPendingConnections(); }));
    link = host.nextPendingConnection();
    // An empty result shows the window writes nothing on its own after connecting; it only speaks
    // once the host asks.
    EXPECT_TRUE(requests(100).isEmpty()) << "the host speaks first";
    hostSends("CMD_sendlogininfo+3");
    // The login line carries the offered seat, the client's version and the player's name, joined
    // by '+'.
    EXPECT_EQ(requests(), QList<QByteArray>({"CMD_logininfo+3+2.0.10+Ann", "CMD_areyouthere+3"}))
        << "the first liveness question follows the login";
    // The seat comes from the host's CMD_sendlogininfo, so myseat is already 3 before any player
    // info arrives.
    EXPECT_EQ(state().myseat, 3);
    EXPECT_TRUE(state().loggedin);

    // newplayerinfo announces this player's own arrival and existingplayers those already seated;
    // each fills the name label of the seat in its first field.
    hostSendsAll(
        {"CMD_newplayerinfo+3+Ann", "CMD_existingplayers+1+Bob", "CMD_existingplayers+2+Cy+D"});
    EXPECT_EQ(text("label_playername1"), "Bob");
    // Only the command and the seat are split off, so a '+' inside a name survives:
    // "CMD_existingplayers+2+Cy+D" puts "Cy+D" in seat 2.
    EXPECT_EQ(text("label_playername2"), "Cy+D") << "a name is the last field";
    EXPECT_EQ(text("label_playername3"), "Ann");
    // Seat 4 received nothing, so it keeps its placeholder text.
    EXPECT_EQ(text("label_playername4"), "<Waiting>");
    // mid(1) skips the first chat line, which comes before any arrival notice and is not checked
    // here.
    EXPECT_EQ(chatLines().mid(1),
              QStringList({"You are Connected.", "Bob is Connected.", "Cy+D is Connected."}));
}

TEST_F(FakeHostTest, AHostThatMovesAReturningPlayerAsksAgainAndIsAnswered) {
    // A player coming back gets a new seat first; the host moves him to his old one.
    joinAs("Ann", 5);
    // joinAs seated Ann at 5; the host now offers seat 3, and the window logs in again for that
    // seat.
    hostSendsAll({"CMD_sendlogininfo+3"});
    // Unlike the first login in LoginAnswerAndArrivals, this second login is not followed by
    // CMD_areyouthere.
    EXPECT_EQ(requests(), QList<QByteArray>({"CMD_logininfo+3+2.0.10+Ann"}));
    // The loadboard line for seat 3 gives back the returning player's board.
    hostSendsAll(
        {"CMD_newplayerinfo+3+Ann", "CMD_existingplayers+1+Bob", "CMD_loadboard+3+20+2+40"});
    EXPECT_EQ(state().myseat, 3);
    EXPECT_EQ(text("label_playername3"), "Ann");
    // Seat 5 lies beyond the four playing seats, yet having moved to seat 3 the player never shows
    // up in the spy list.
    EXPECT_TRUE(set->windows.spylist->entries().isEmpty()) << "never listed as a spy";
    // The host tells him how many turns the seat has had, his own told last.
    hostSendsAll({"CMD_nextplayer+3", "CMD_throwcount+3+4", "CMD_throwcount+1+9"});
    EXPECT_EQ(text("label_turn"), "Your Turn.");
    EXPECT_EQ(text("label_round"), "Throws: 4");
}

TEST_F(FakeHostTest, DeparturesPutBackVuziOrWaiting) {
    joinAs("Ann", 1);
    // Fills seats 1 to 3 so that each departure can be checked against a known name.
    hostSendsAll({"CMD_newplayerinfo+1+Ann", "CMD_newplayerinfo+2+Bob", "CMD_newplayerinfo+3+Cat"});
    // Seat 3's eyes picture is shown by hand so that hiding it on departure can be checked.
    w().control<QWidget>("image_eyes", 3)->show();
    const int before = int(chatLines().size());
    // Bob's seat 2 becomes Vuzi on his first notice, so his repeated notice finds it already Vuzi
    // and adds nothing; Cat's seat 3 goes back to <Waiting>.
    hostSendsAll({"CMD_playerdisconnected+2+Bob", "CMD_playerdisconnected+3+Cat",
                  "CMD_playerdisconnected+2+Bob"});
    EXPECT_EQ(text("label_playername2"), "Vuzi");
    EXPECT_EQ(text("label_playername3"), "<Waiting>");
    EXPECT_FALSE(visible("image_eyes3"));
    EXPECT_EQ(chatLines().mid(before), QStringList({"Bob disconnected.", "Cat disconnected."}))
        << "a seat that already reads Vuzi shows no notice";
    // Another player's departure leaves the window open, unlike the player's own in
    // OwnDepartureClosesTheWindow.
    EXPECT_TRUE(w().isVisible());
}

TEST_F(FakeHostTest, SpiesAreListedBySeat) {
    joinAs("Ann", 6);
    // Seats 5 and 6 lie above the four playing seats, so Ann and Eve become spies while Bob at
    // seat 1 fills a name label.
    hostSendsAll(
        {"CMD_newplayerinfo+6+Ann", "CMD_existingplayers+1+Bob", "CMD_existingplayers+5+Eve"});
    Tspylist* spies = set->windows.spylist;
    // Entries read "seat: name" and follow arrival order, so the player's own seat 6 comes before
    // Eve's seat 5.
    EXPECT_EQ(spies->entries(), QStringList({"6: Ann", "5: Eve"}));
    EXPECT_EQ(text("label_playername1"), "Bob");
    const QStringList lines = chatLines();
    EXPECT_TRUE(lines.contains("You are spying."));
    EXPECT_TRUE(lines.contains("Eve is spying."));
    // The player's spying notice comes directly after his own connected notice.
    EXPECT_EQ(lines.indexOf("You are spying."), lines.indexOf("You are Connected.") + 1);
    // A notice for seat 7, which nobody holds, changes nothing and adds no line; Eve's notice
    // removes her entry and reports that she has left rather than disconnected.
    hostSendsAll({"CMD_playerdisconnected+7+Nobody", "CMD_playerdisconnected+5+Eve"});
    EXPECT_EQ(spies->entries(), QStringList({"6: Ann"}));
    EXPECT_TRUE(chatLines().contains("Eve has left."));
    EXPECT_FALSE(chatLines().contains("Nobody has left."));
}

TEST_F(FakeHostTest, BoardRestoreForALateJoiner) {
    joinAs("Ann", 3);
    // The seat picks the row (seat - 1) and the next field picks the column: 21 lands in column 6
    // and 15 in column 0. So "CMD_loadboard+3+21+2+007" sets cardmarks[2][6] to 2, and the last
    // field becomes seat 3's score text.
    hostSendsAll(
        {"CMD_loadboard+3+21+2+007", "CMD_loadboard+1+21+3+40", "CMD_loadboard+1+15+1+40"});
    EXPECT_EQ(state().cardmarks[2][6], 2);
    EXPECT_EQ(state().cardmarks[0][6], 3);
    EXPECT_EQ(state().cardmarks[0][0], 1);
    EXPECT_EQ(text("label_score3"), "007") << "the score as received";
    EXPECT_EQ(text("label_score1"), "40");
}

TEST_F(FakeHostTest, VersionNotices) {
    joinAs("Ann", 1);
    // havewrongversion names another player, while wrongversion with an empty field concerns this
    // client; the texts are checked exactly as the window writes them.
    hostSendsAll({"CMD_havewrongversion+Bob", "CMD_wrongversion+"});
    EXPECT_TRUE(chatLines().contains("Bob has a different version of the game then you."));
    EXPECT_TRUE(chatLines().contains("You have a different version then the host."));
}

TEST_F(FakeHostTest, MalformedAndUnknownLinesAreDropped) {
    joinAs("Ann", 1);
    const int before = int(chatLines().size());
    // In turn: a command with no '+', an empty line, an unknown command, a lowercase prefix and a
    // line with no command at all. Each is dropped without a box, and only the well-formed chat
    // line reaches the chat.
    hostSendsAll(
        {"CMD_nextplayer1", "", "CMD_nosuch+1", "cmd_chat+hi|clRed", "+3", "CMD_chat+hello|clRed"});
    EXPECT_EQ(chatLines().mid(before), QStringList({"hello"}));
    // The dropped "CMD_nextplayer1" left turnseat at its starting value, 0.
    EXPECT_EQ(state().turnseat, 0);
    hostSendsAll({"CMD_nextplayer+1"});
    EXPECT_EQ(state().turnseat, 1);
    // boxes gathers every message box shown; an empty list means none of the bad lines raised an
    // error.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(FakeHostTest, AFailingLineShowsTheErrorBoxAndTheNextLineIsHandled) {
    joinAs("Ann", 1);
    // "x" fails the integer conversion, so its error text goes to a box; the next line is still
    // dispatched and sets the turn.
    hostSendsAll({"CMD_nextplayer+x", "CMD_nextplayer+1"});
    EXPECT_EQ(boxes, QStringList({"'x' is not a valid integer value"}));
    EXPECT_EQ(state().turnseat, 1);
    EXPECT_TRUE(w().isVisible());
}

TEST_F(FakeHostTest, ChatLinesTakeTheirColour) {
    joinAs("Ann", 1);
    // The text after '|' names a colour. An unknown colour or no '|' at all still shows the text,
    // and the '|' part never appears in the chat.
    hostSendsAll(
        {"CMD_chat+Bob chats: hi|clRed", "CMD_action+Bob waves|nonsense", "CMD_chat+plain"});
    const QStringList lines = chatLines();
    EXPECT_TRUE(lines.contains("Bob chats: hi"));
    EXPECT_TRUE(lines.contains("Bob waves"));
    EXPECT_TRUE(lines.contains("plain"));
}

TEST_F(FakeHostTest, OwnDepartureClosesTheWindow) {
    joinAs("Ann", 2);
    // A departure notice for the player's own seat logs him out and hides the window.
    hostSendsAll({"CMD_playerdisconnected+2+Ann"});
    EXPECT_FALSE(state().loggedin);
    EXPECT_FALSE(w().isVisible());
}

TEST_F(FakeHostTest, AFullGameShowsItsBoxAndCloses) {
    createWindows({"Ann", "127.0.0.1", "false"});
    w().startup().setGamePort(host.serverPort());
    w().show();
    ASSERT_TRUE(waitUntil([&] { return host.hasPendingConnections(); }));
    link = host.nextPendingConnection();
    // The host refuses the player before any login; the window shows "Game is full" and then
    // closes, which the test waits for.
    hostSends("CMD_full+");
    ASSERT_TRUE(waitUntil([&] { return !w().isVisible(); }));
    EXPECT_EQ(boxes, QStringList({"Game is full"}));
}

TEST_F(FakeHostTest, TheHostGoingAwayClosesTheWindow) {
    joinAs("Ann", 1);
    // Closing the socket from the host's end is enough to close the window; no command is needed.
    link->close();
    ASSERT_TRUE(waitUntil([&] { return !w().isVisible(); }));
}

TEST_F(FakeHostTest, StartingWithoutALoginSaysSo) {
    createWindows({"Ann", "127.0.0.1"});  // two arguments: no connection at all
    w().show();
    // The action is enabled by hand so that trigger() reaches its handler, which reports the
    // missing login in a box.
    w().StartGame1->setEnabled(true);
    w().StartGame1->trigger();
    EXPECT_EQ(boxes, QStringList({"You are not connected"}));
}
