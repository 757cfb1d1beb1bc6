// Solo games against Vuzi played from the real window, by mouse and by keys.
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

#include "client/boardkeys.h"
#include "client/diceboard.h"
#include "client/dicescatter.h"
#include "client/tchat.h"
#include "client/turnmarks.h"
#include "host/tserver.h"
#include "platform/inifile.h"
#include "tests/client/windowfixture.h"
#include "tests/support/eventloop.h"
#include "tests/support/peer.h"
#include "ui/picturebox.h"

using testsupport::waitUntil;

// One player against Vuzi: each turn clicks the throw button and then every die. The loop stops
// after 200 turns and each wait after 10 seconds, so a stuck game fails the test instead of
// hanging it.
TEST_F(SoloTest, ASoloGamePlayedByMouseRunsToItsWinner) {
    // Before any game seat 2 is empty; starting a solo game seats Vuzi there.
    EXPECT_EQ(text("label_playername2"), "<Waiting>");
    w().StartGame1->trigger();
    // turnseat stays 0 until the host names the first mover, so any other value shows the game has
    // started.
    ASSERT_TRUE(waitUntil([&] { return state().turnseat != 0; }));
    EXPECT_EQ(text("label_playername2"), "Vuzi");
    DiceBoard& board = w().diceboard();
    int turns = 0;
    // Each pass plays one of the player's own turns. Vuzi's turns run by themselves in between,
    // until the throw button shows again or the winner panel appears.
    while (!visible("panel_winner") && turns < 200) {
        if (!waitUntil([&] { return visible("button_throwdarts") || visible("panel_winner"); },
                       10000))
            break;
        if (visible("panel_winner")) break;
        ++turns;
        QTest::mouseClick(w().control<QWidget>("button_throwdarts"), Qt::LeftButton);
        // Die 1 becoming clickable shows the throw has arrived and its dice can be placed.
        ASSERT_TRUE(waitUntil([&] { return board.clickable(1); }));
        // Click the dice one by one in die order, each after the last has landed.
        for (int placed = 0; placed < 12; ++placed) {
            // A throw has twelve dice. Waiting for each die to stop being clickable before
            // clicking the next keeps the clicks in step with the board.
            const int die = placed + 1;
            QTest::mouseClick(w().control<QWidget>("image_dice", die), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return !board.clickable(die); })) << "die " << die;
        }
    }
    // The winner panel must show before the 200-turn cap is reached.
    ASSERT_TRUE(visible("panel_winner")) << "after " << turns << " turns";
    const QString winner = text("label_winner1");
    // A tie names both players; that is why the expected chat line uses "have" for a tie and "has"
    // for one winner.
    ASSERT_TRUE(QStringList({"You", "Vuzi", "You and Vuzi"}).contains(winner))
        << winner.toStdString();
    EXPECT_TRUE(chatLines().contains(
        winner + (winner.contains(" and ") ? " have Won the Game!" : " has Won the Game!")));
    // label_round counts the player's own throws, so it equals the turns this loop played.
    EXPECT_EQ(text("label_round"), QString("Throws: %1").arg(turns));
    // Once the winner panel shows, the host no longer has a game running.
    EXPECT_FALSE(set->windows.server->gameon());
}

TEST_F(SoloTest, AnotherClientSeesTheSameBoard) {
    // A second client logs in through the real host and takes seat 2 in place of the waiting Vuzi.
    TestClient other;
    ASSERT_TRUE(other.connectTo(port()));
    // The window holds seat 1, so the host offers this client the next seat, 2.
    ASSERT_EQ(other.waitFor("CMD_sendlogininfo"), "CMD_sendlogininfo+2");
    other.send("CMD_logininfo+2+2.0.10+Bob");
    ASSERT_TRUE(waitUntil([&] { return text("label_playername2") == "Bob"; }));
    // Space starts a game only while the player and Vuzi are alone at the table.
    QTest::keyClick(w().control<QWidget>("panel_diceboard"), Qt::Key_Space);
    for (const QByteArray& m : other.takeNew(200))
        EXPECT_FALSE(m.startsWith("CMD_startgame"));
    w().StartGame1->trigger();
    // Whoever moves first decides the path: if it is Bob, he throws and autoplaces so that the
    // turn passes to seat 1.
    const QByteArray first = other.waitFor("CMD_nextplayer+");
    if (first == "CMD_nextplayer+2") {
        other.send("CMD_throwdarts+2");
        other.send("CMD_autoplace+2");
        ASSERT_FALSE(other.waitFor("CMD_nextplayer+1").isEmpty());
    }
    ASSERT_TRUE(waitUntil([&] { return visible("button_throwdarts"); }));
    QTest::mouseClick(w().control<QWidget>("button_throwdarts"), Qt::LeftButton);
    // thedart is the roll the host sends to every client; Bob receiving it shows the window's
    // throw went through the host.
    const QByteArray roll = other.waitFor("CMD_thedart+");
    ASSERT_FALSE(roll.isEmpty());
    QTest::mouseClick(w().control<QWidget>("button_autoplace"), Qt::LeftButton);
    // endturn carries the seat, the score and then the three darts. For example
    // "CMD_endturn+1+40+20+20+S" splits into parts[2] = "40" and parts[3..5] = 20, 20, S, which
    // the window shows as "You: 20, 20, S - score 40".
    const QByteArray end = other.waitFor("CMD_endturn+1+");
    ASSERT_FALSE(end.isEmpty());
    // The window shows what the other client was told: the same darts and score.
    // (The darts' own labels clear as soon as the next turn starts.)
    const QList<QByteArray> parts = end.split('+');
    EXPECT_TRUE(waitUntil([&] {
        return chatLines().contains(QString("You: %1, %2, %3 - score %4")
                                        .arg(parts[3], parts[4], parts[5], parts[2])) &&
               text("label_score1") == parts[2];
    })) << end.toStdString()
        << chatLines().join("\n").toStdString();
}

TEST_F(SoloTest, TheSeatToMoveTheWinnersAndTheTeamsStandOutInThePanel) {
    std::vector<std::unique_ptr<TestClient>> others;
    // Three more clients fill seats 2 to 4. mid(18) drops "CMD_sendlogininfo+", which is 18
    // characters, and leaves the seat each client was offered, which it then logs in with.
    for (const char* name : {"Bob", "Cat", "Dan"}) {
        auto c = std::make_unique<TestClient>();
        ASSERT_TRUE(c->connectTo(port()));
        const QByteArray seat = c->waitFor("CMD_sendlogininfo+").mid(18);
        c->send("CMD_logininfo+" + seat + "+2.0.10+" + name);
        others.push_back(std::move(c));
    }
    // Dan logs in last and gets seat 4, so once his name shows all four seats are taken.
    ASSERT_TRUE(waitUntil([&] { return text("label_playername4") == "Dan"; }));
    TurnMarks& marks = w().turnMarks();
    w().StartTeamGame1->trigger();
    ASSERT_TRUE(waitUntil([&] { return state().turnseat != 0; }));
    // In a team game the teams alternate by seat: seats 1 and 3 are team A, and seats 2 and 4 are
    // team B.
    EXPECT_EQ(
        QStringList({marks.teamMark(1), marks.teamMark(2), marks.teamMark(3), marks.teamMark(4)}),
        QStringList({"A", "B", "A", "B"}));
    // Exactly one seat is framed: the one whose turn it is.
    for (int seat = 1; seat <= 4; ++seat)
        EXPECT_EQ(marks.framed(seat), seat == state().turnseat) << "seat " << seat;
    // The frame moves with the turn: the mover, whoever it is, lets the host play.
    const int first = state().turnseat;
    // Each client hands its seat to the host with justwatch and a 1, and JustWatch1 does the same
    // for seat 1. The host then plays all four seats, so the turn moves on without input.
    others[0]->send("CMD_justwatch+2+1");
    others[1]->send("CMD_justwatch+3+1");
    others[2]->send("CMD_justwatch+4+1");
    w().JustWatch1->trigger();
    ASSERT_TRUE(waitUntil([&] { return state().turnseat != first; }, 10000));
    EXPECT_TRUE(marks.framed(state().turnseat));
    EXPECT_FALSE(marks.framed(first));

    // A game the host plays alone gets up to 60 seconds to finish.
    ASSERT_TRUE(waitUntil([&] { return visible("panel_winner"); }, 60000));
    // After the game the frames mark the winners instead of the mover. Several winners are joined
    // by " and ", so a seat is framed exactly when its name is in the split list.
    const QStringList winners = text("label_winner1").split(" and ");
    for (int seat = 1; seat <= 4; ++seat)
        EXPECT_EQ(marks.framed(seat),
                  winners.contains(text(QString("label_playername%1").arg(seat))))
            << "seat " << seat;
    EXPECT_EQ(text("label_turn"), "Game over.");

    // Starting a normal game clears every team letter.
    w().StartGame1->trigger();
    ASSERT_TRUE(waitUntil([&] { return marks.teamMark(1).isEmpty(); }));
    EXPECT_TRUE(marks.teamMark(2).isEmpty()) << "no teams in a normal game";
}

TEST_F(SoloTest, EachTurnsResultIsOneChatLineUntilThePlayerSwitchesItOff) {
    // Matches "Name: d, d, d - score N"; group 1 is the player and group 2 is the score.
    const QRegularExpression result("^(You|Vuzi): \\w+, \\w+, \\w+ - score (\\d+)$");
    auto resultLines = [&] {
        QStringList found;
        for (const QString& line : chatLines())
            if (result.match(line).hasMatch()) found << line;
        return found;
    };
    w().StartGame1->trigger();
    w().JustWatch1->trigger();  // the host plays both seats
    ASSERT_TRUE(waitUntil([&] { return visible("panel_winner"); }, 60000));
    const QStringList lines = resultLines();
    ASSERT_FALSE(lines.isEmpty());
    // label_round reads "Throws: N", and mid(8) drops "Throws: " (8 characters) to leave N, the
    // number of the player's turns.
    EXPECT_EQ(lines.filter(QRegularExpression("^You: ")).size(), text("label_round").mid(8).toInt())
        << "one line for each of the player's turns";
    const auto last = result.match(lines.last());
    // The score in the last result line equals that seat's score label: seat 1 for You and seat 2
    // for Vuzi.
    EXPECT_EQ(last.captured(2), text(last.captured(1) == "You" ? "label_score1" : "label_score2"));

    // The switch, on by default, is kept in the settings file under a key of ours.
    ASSERT_TRUE(w().ShowTurnResults1->isChecked());
    // Switching it off writes "false" under the Quivelo section with the key Showturnresults.
    w().ShowTurnResults1->trigger();
    EXPECT_EQ(platform::settingsFile().readString("Quivelo", "Showturnresults", ""), "false");
    w().StartGame1->trigger();
    w().JustWatch1->trigger();
    ASSERT_TRUE(waitUntil([&] { return visible("panel_winner"); }, 60000));
    // A whole second game adds no result line, so the list is still the first game's.
    EXPECT_EQ(resultLines(), lines) << "no line while it is off";
}

// A turn by keys on the real controls, and what a screen reader is told about it.
TEST_F(SoloTest, ATurnPlayedByKeysPlacesTheChosenDiceAndEveryControlIsNamed) {
    // Returns a widget's accessible name, or an empty string when Qt gives no accessible interface
    // for it.
    auto name = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    };
    auto die = [&](int n) { return w().control<ui::PictureBox>("image_dice", n); };
    // Key clicks only reach the focused widget once the window is active.
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    QWidget* board = w().diceboard().keys().board();
    EXPECT_TRUE(board->hasFocus()) << "the board has the keys from the start";
    w().StartGame1->trigger();
    ASSERT_TRUE(waitUntil([&] { return visible("button_throwdarts"); }, 10000));
    EXPECT_EQ(name(w().control<QWidget>("button_throwdarts")), "Throw Darts");
    // The tooltip names the Space shortcut that throws from the board.
    EXPECT_TRUE(w().control<QWidget>("button_throwdarts")->toolTip().contains("(Space)"));

    // In the chat input the keys are the chat's; Escape hands them to the board.
    QTest::mouseClick(w().mychat, Qt::LeftButton);
    ASSERT_TRUE(w().mychat->hasFocus());
    // While the chat input has focus, " a" and Right are plain text editing: the space becomes
    // text and throws nothing.
    QTest::keyClicks(w().mychat, " a");
    QTest::keyClick(w().mychat, Qt::Key_Right);
    EXPECT_EQ(w().mychat->text(), " a");
    EXPECT_TRUE(visible("button_throwdarts")) << "Space in the chat throws nothing";
    QTest::keyClick(w().mychat, Qt::Key_Escape);
    ASSERT_TRUE(board->hasFocus());

    DiceBoard& dice = w().diceboard();
    // Space on the focused board throws, like the throw button.
    QTest::keyClick(board, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return dice.clickable(1) && visible("button_autoplace"); }));
    // The dice in reading order, row by row and each row from left to right; the
    // first is chosen.
    std::vector<int> order;
    // order holds dice 1 to 12 sorted by scatter row and then by x position, which is reading
    // order; Right must step through exactly that sequence.
    for (int n = 1; n <= 12; ++n)
        order.push_back(n);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return std::pair(scatterRow(a), die(a)->x()) < std::pair(scatterRow(b), die(b)->x());
    });
    EXPECT_EQ(dice.keys().chosen(), order[0]);
    for (size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(board, Qt::Key_Right);
        EXPECT_EQ(dice.keys().chosen(), order[i]) << i;
    }
    // Left from the last die steps back to order[1]. Placing that die then shows the choice moving
    // on to order[2].
    for (size_t i = order.size() - 1; i > 1; --i)
        QTest::keyClick(board, Qt::Key_Left);
    ASSERT_EQ(dice.keys().chosen(), order[1]);
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(die(n)->framed(), n == order[1]) << "only the chosen die is framed";
    // The accessible name reads "Die showing N"; the number after that prefix is the face, which
    // must be 1 to 6.
    const int face = name(die(order[1])).mid(QString("Die showing ").size()).toInt();
    ASSERT_TRUE(face >= 1 && face <= 6) << name(die(order[1])).toStdString();

    // Enter places it as a click would, and the choice moves on to the next die.
    QTest::keyClick(board, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !dice.clickable(order[1]); }));
    // The first die placed lands on the first slot of dart 1.
    EXPECT_EQ(die(order[1])->pos(), w().control<QWidget>("dart1dice1")->pos());
    EXPECT_EQ(dice.keys().chosen(), order[2]);
    EXPECT_TRUE(die(order[2])->framed() && !die(order[1])->framed());
    // Each slot is named by dart, slot of 4, content and dart total; with one die placed the total
    // equals its face.
    EXPECT_EQ(name(w().control<QWidget>("dart1dice1")),
              QString("Dart 1, die 1 of 4: %1, dart total %1").arg(face));
    EXPECT_EQ(name(w().control<QWidget>("dart1dice2")), "Dart 1, die 2 of 4: empty");

    // A places the rest; the score card reads the player's name, score and marks.
    QTest::keyClick(board, Qt::Key_A);
    ASSERT_TRUE(waitUntil([&] { return !dice.clickable(order[2]) && state().turnseat != 1; }));
    // Once the turn is over, no die is framed.
    EXPECT_FALSE(std::any_of(order.begin(), order.end(), [&](int n) { return die(n)->framed(); }));
    const QString card = name(w().control<QWidget>("stringgrid_player1"));
    // The score card's accessible name starts with the player, the score and the 15 column, and
    // ends with the bull, in marks or as closed.
    EXPECT_TRUE(card.startsWith("You, score " + text("label_score1") + "; 15: "))
        << card.toStdString();
    EXPECT_TRUE(card.endsWith(", Bull: 0 marks") || card.contains("Bull: 1 mark") ||
                card.contains("Bull: 2 marks") || card.contains("Bull: closed"));
    // An empty seat's card names the seat and says it is waiting.
    EXPECT_EQ(name(w().control<QWidget>("stringgrid_player3")), "Seat 3: waiting for a player");
}
