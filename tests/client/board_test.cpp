// The dice board, score cards and sounds, against a host played by the test.
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>

#include "client/diceboard.h"
#include "client/tchat.h"
#include "host/random.h"
#include "tests/client/windowfixture.h"
#include "tests/support/eventloop.h"
#include "ui/elidedlabel.h"

using testsupport::spin;
using testsupport::waitUntil;

namespace {
// Twelve die faces, one for each of image_dice1 to image_dice12, in the host's format with a
// trailing "+".
const QByteArray kRoll = "CMD_thedart+3+1+5+2+6+2+4+1+6+5+3+4+";
}

// Every test starts with Ann in seat 1 and Bob in seat 2 and a game started. The final requests()
// call clears the join traffic, so each test sees only the requests it causes.
class BoardTest : public FakeHostTest {
  protected:
    void SetUp() override {
        FakeHostTest::SetUp();
        joinAs("Ann", 1);
        hostSendsAll({"CMD_newplayerinfo+1+Ann", "CMD_existingplayers+2+Bob", "CMD_startgame+1+n"});
        requests();
    }
    DiceBoard& board() { return w().diceboard(); }
    // Clicks image_dice<die> with the given button, left by default.
    void click(int die, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(w().control<QWidget>("image_dice", die), button);
    }
};

TEST_F(BoardTest, ButtonsFollowTheTurn) {
    EXPECT_FALSE(visible("button_throwdarts"));
    EXPECT_FALSE(visible("button_autoplace"));
    // During another seat's turn no throw button shows, and the throw counter stays at 0; the
    // counter reaches 1 only on Ann's own turn.
    hostSendsAll({"CMD_nextplayer+2"});
    EXPECT_EQ(text("label_turn"), "Bob's turn.");
    EXPECT_FALSE(visible("button_throwdarts"));
    EXPECT_EQ(text("label_round"), "Throws: 0");

    hostSendsAll({"CMD_nextplayer+1"});
    EXPECT_EQ(text("label_turn"), "Your Turn.");
    EXPECT_TRUE(visible("button_throwdarts"));
    EXPECT_FALSE(visible("button_autoplace"));
    EXPECT_EQ(text("label_round"), "Throws: 1");

    // The click sends the request and swaps the buttons before the host answers.
    QTest::mouseClick(w().control<QWidget>("button_throwdarts"), Qt::LeftButton);
    EXPECT_EQ(requests(), QList<QByteArray>({"CMD_throwdarts+1"}));
    EXPECT_FALSE(visible("button_throwdarts"));
    EXPECT_TRUE(visible("button_autoplace"));

    hostSendsAll({kRoll});
    for (int i = 1; i <= 12; ++i)
        EXPECT_TRUE(visible(QString("image_dice%1").arg(i))) << i;
    EXPECT_TRUE(visible("button_autoplace")) << "only the next turn hides it";
    EXPECT_EQ(sounds, QStringList({"DICE1"}));

    // An empty boxes list shows the win was announced without any message box.
    hostSendsAll({"CMD_winner+Bob"});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(";").toStdString();
    EXPECT_FALSE(visible("button_autoplace"));
    EXPECT_FALSE(visible("button_throwdarts"));

    // A new game sets the counter back to 0 and hides the winner panel.
    hostSendsAll({"CMD_startgame+1+n"});
    EXPECT_EQ(text("label_round"), "Throws: 0");
    EXPECT_FALSE(visible("panel_winner"));
}

TEST_F(BoardTest, TheThrowAndAutoplaceButtonsActOnALeftClickOnly) {
    hostSendsAll({"CMD_nextplayer+1"});
    QWidget* throwButton = w().control<QWidget>("button_throwdarts");
    QWidget* autoButton = w().control<QWidget>("button_autoplace");
    // Right and middle clicks on the throw button send nothing and keep it showing.
    for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(throwButton, other);
        EXPECT_TRUE(requests().isEmpty()) << "button " << other;
        EXPECT_TRUE(visible("button_throwdarts"));
    }
    QTest::mouseClick(throwButton, Qt::LeftButton);
    EXPECT_EQ(requests(), QList<QByteArray>({"CMD_throwdarts+1"}));
    hostSendsAll({kRoll});
    QTest::mouseClick(autoButton, Qt::RightButton);
    EXPECT_TRUE(requests().isEmpty());
    // Pressed on the button but let go elsewhere: no click, as with any button.
    QTest::mousePress(autoButton, Qt::LeftButton);
    // A release point of (-5, -5) lies outside the button.
    QTest::mouseRelease(autoButton, Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_TRUE(requests().isEmpty());
    QTest::mouseClick(autoButton, Qt::LeftButton);
    EXPECT_EQ(requests(), QList<QByteArray>({"CMD_autoplace+1"}));
}

TEST_F(BoardTest, ADieScattersWithinThePanel) {
    hostSendsAll({"CMD_nextplayer+1", kRoll});
    const QWidget* panel = w().control<QWidget>("panel_dicepanel");
    for (int i = 1; i <= 12; ++i) {
        const QWidget* die = w().control<QWidget>("image_dice", i);
        // Each die is 32 pixels square. For a panel 350 high, 350 / 7 = 50, so y must lie between
        // 50 - 32 = 18 and 7 * 50 - 32 + 7 = 325.
        EXPECT_GE(die->x(), 106);
        EXPECT_LT(die->x() + 32, panel->width() + 40);
        EXPECT_GE(die->y(), panel->height() / 7 - 32);
        EXPECT_LE(die->y(), 7 * (panel->height() / 7) - 32 + 7);
    }
}

TEST_F(BoardTest, EveryRollLiesWholeAndApartOnThePanel) {
    hostSendsAll({"CMD_nextplayer+1"});
    const QWidget* panel = w().control<QWidget>("panel_dicepanel");
    // The second pass widens the window by 500, so that rolls are checked on a wider panel as
    // well.
    for (int wider : {0, 500}) {
        w().resize(w().width() + wider, w().height());
        spin(20);
        ASSERT_GE(panel->width(), 386 + wider);
        for (std::uint32_t seed = 1; seed <= 150; ++seed) {
            // Spreads consecutive seeds apart. Seed 1 gives 2654435761, and seed 2 wraps to
            // 1013904226 in 32 bits.
            rng::setRandomSeed(seed * 2654435761u);
            hostSendsAll({kRoll});
            for (int i = 1; i <= 12; ++i) {
                const QRect die = w().control<QWidget>("image_dice", i)->geometry();
                ASSERT_TRUE(panel->rect().contains(die))
                    << "die " << i << " at " << die.x() << "," << die.y() << ", seed " << seed
                    << ", panel " << panel->width() << "x" << panel->height();
                // Comparing each die only with the earlier ones checks every pair exactly once.
                for (int j = 1; j < i; ++j)
                    ASSERT_FALSE(die.intersects(w().control<QWidget>("image_dice", j)->geometry()))
                        << "dice " << j << " and " << i << ", seed " << seed;
            }
        }
    }
}

TEST_F(BoardTest, ScoresOfUpToSixDigitsShowWhole) {
    auto label = [this](int seat) { return w().control<QLabel>("label_score", seat); };
    auto whole = [&](int seat) {
        const QFontMetrics fm = label(seat)->fontMetrics();
        const QString score = label(seat)->text();
        const QRect ink = fm.boundingRect(score);
        // A score fits when its ink starts at or after 0 and the larger of its advance and its
        // ink's right edge fits within the label's width.
        const int needed = qMax(fm.horizontalAdvance(score), ink.right() + 1);
        return ::testing::AssertionResult(ink.left() >= 0 && needed <= label(seat)->width())
               << "\"" << score.toStdString() << "\" needs " << needed;
    };
    // The scores 80, 1043, 999 and 987654 go to seats 1 to 4; seat 4's comes from a board load
    // rather than the end of a turn.
    hostSendsAll({"CMD_endturn+1+80+6+18+18", "CMD_endturn+2+1043+6+18+18",
                  "CMD_endturn+3+999+6+18+18", "CMD_loadboard+4+15+1+987654"});
    EXPECT_EQ(text("label_score4"), "987654");
    for (int seat = 1; seat <= 4; ++seat)
        EXPECT_TRUE(whole(seat)) << "seat " << seat;
    // Seat 1 shows "80", and its font stays at 12 points.
    EXPECT_EQ(label(1)->font().pointSizeF(), 12) << "a short score keeps the panel's look";
}

TEST_F(BoardTest, AClickAsksForTheFirstFreeSlot) {
    // During Bob's turn, a click on a die sends nothing.
    hostSendsAll({"CMD_nextplayer+2", kRoll});
    click(5);
    EXPECT_TRUE(requests().isEmpty()) << "not this player's turn";

    // Dart 1 full (dice 3, 4, 9, 11), dart 2 holding dice 6 and 8.
    hostSendsAll({"CMD_nextplayer+1", kRoll, "CMD_placedice+1+5+3+1+1", "CMD_placedice+1+7+4+1+2",
                  "CMD_placedice+1+13+9+1+3", "CMD_placedice+1+16+11+1+4",
                  "CMD_placedice+1+2+6+2+1", "CMD_placedice+1+3+8+2+2"});
    click(5);
    // The request reads seat 1, die 5, dart 2, slot 3, because slots 1 and 2 of dart 2 hold dice 6
    // and 8.
    EXPECT_EQ(requests(), QList<QByteArray>({"CMD_placedice+1+5+2+3"}));
    click(1);
    EXPECT_EQ(requests(), QList<QByteArray>({"CMD_placedice+1+1+2+3"}))
        << "nothing moves until the host answers, so the same slot is asked for";
    // Die 3 was placed in dart 1, so clicking it sends nothing.
    click(3);
    EXPECT_TRUE(requests().isEmpty()) << "a placed die is no longer clickable";
}

TEST_F(BoardTest, AMiddleClickPlacesThenAutoplaces) {
    hostSendsAll({"CMD_nextplayer+1", kRoll});
    click(7, Qt::MiddleButton);
    // The die goes to the first free slot, dart 1 slot 1, and the autoplace request follows it in
    // that order.
    EXPECT_EQ(requests(), QList<QByteArray>({"CMD_placedice+1+7+1+1", "CMD_autoplace+1"}));
    QTest::mouseClick(w().control<QWidget>("button_autoplace"), Qt::LeftButton);
    EXPECT_EQ(requests(), QList<QByteArray>({"CMD_autoplace+1"}));
}

TEST_F(BoardTest, TheDartShowsOnlyWithItsFourthDie) {
    hostSendsAll(
        {"CMD_nextplayer+1", kRoll, "CMD_placedice+1+3+1+1+1", "CMD_placedice+1+18+5+1+2"});
    EXPECT_EQ(text("label_dart1"), "18");
    EXPECT_FALSE(visible("image_throwndart1"));
    EXPECT_EQ(w().control<QWidget>("image_dice", 5)->pos(),
              w().control<QWidget>("dart1dice2")->pos());
    // The card marks stay all zero while only two of the dart's four slots are filled.
    EXPECT_EQ(state().cardmarks[0], (std::array<int, 7>{}));
    hostSendsAll({"CMD_placedice+1+19+2+1+3", "CMD_placedice+1+20+9+1+4"});
    EXPECT_TRUE(visible("image_throwndart1"));
    EXPECT_EQ(w().control<QWidget>("image_throwndart", 1)->pos(), QPoint(113, 44));
    // Filling the fourth slot with a 20 adds one mark at index 5. The card indexes used here are 2
    // for 17, 5 for 20 and 6 for a double bull.
    EXPECT_EQ(state().cardmarks[0][5], 1);
    EXPECT_EQ(sounds.last(), "WAV20");
}

TEST_F(BoardTest, MarksAreCappedAtThree) {
    QList<QByteArray> lines;
    // Four rounds put four double bulls and four 17s on seat 2's card, one more than the cap.
    for (int i = 0; i < 4; ++i)
        lines << "CMD_placedice+2+dBull+1+1+4"
              << "CMD_placedice+2+17+2+2+4";
    hostSendsAll(lines);
    EXPECT_EQ(state().cardmarks[1][6], 3);
    EXPECT_EQ(state().cardmarks[1][2], 3);
    // A 14 is a miss, and the lowercase "bull" does not match "Bull", so neither adds a mark.
    hostSendsAll({"CMD_placedice+2+14+3+3+4", "CMD_placedice+2+bull+4+1+4"});
    EXPECT_EQ(state().cardmarks[1], (std::array<int, 7>{0, 0, 3, 0, 0, 0, 3}))
        << "a miss marks nothing; the mark compares its text exactly";
}

TEST_F(BoardTest, EachDartAsksForItsSoundUnderItsSwitch) {
    // Clears the recorded sounds, places one die in slot 4 of a dart for seat 2 so that the dart
    // is complete, and returns what was played.
    auto dart = [&](const char* value) {
        sounds.clear();
        hostSendsAll({QByteArray("CMD_placedice+2+") + value + "+1+1+4"});
        return sounds;
    };
    EXPECT_EQ(dart("14"), QStringList({"MISS"}));
    EXPECT_EQ(dart("9"), QStringList({"MISS"}));
    EXPECT_EQ(dart("15"), QStringList({"WAV15"}));
    EXPECT_EQ(dart("Bull"), QStringList({"BULL"}));
    EXPECT_EQ(dart("dBull"), QStringList({"DBULL"}));
    EXPECT_EQ(w().control<QWidget>("image_throwndart", 1)->pos(), QPoint(110, 111));

    w().PlayVoiceSounds1->trigger();  // off
    EXPECT_TRUE(dart("18").isEmpty());
    sounds.clear();
    hostSendsAll({kRoll});
    EXPECT_EQ(sounds, QStringList({"DICE1"})) << "the rattle has its own switch";
    // With the general sounds off and voices back on, the rattle is silent while the dart's voice
    // still plays, so each switch governs only its own sounds.
    w().PlaySounds1->trigger();
    w().PlayVoiceSounds1->trigger();
    sounds.clear();
    hostSendsAll({kRoll});
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_EQ(dart("18"), QStringList({"WAV18"}));
}

TEST_F(BoardTest, ScoresAreShownAsNumbers) {
    // "007" is read as a number and shown as 7.
    hostSendsAll({"CMD_endturn+2+007+6+18+18"});
    EXPECT_EQ(text("label_score2"), "7");
}

TEST_F(BoardTest, WinnerNoticesForASingleWinnerAndATeam) {
    hostSendsAll({"CMD_winner+Bob"});
    EXPECT_TRUE(chatLines().contains("Bob has Won the Game!"));
    EXPECT_TRUE(visible("panel_winner"));
    EXPECT_EQ(text("label_winner1"), "Bob");
    // Both winner labels show the same name.
    EXPECT_EQ(text("label_winner2"), "Bob");
    EXPECT_EQ(sounds.last(), "WINNER");
    // A winner named with "and" is announced with "have".
    hostSendsAll({"CMD_winner+Ann and Cat"});
    EXPECT_TRUE(chatLines().contains("Ann and Cat have Won the Game!"));
}

TEST_F(BoardTest, AGameStartShowsVuziInAnEmptySeatTwo) {
    // Seat 2 is emptied and a team game ("t") starts, and seat 2's name label then reads "Vuzi".
    hostSendsAll({"CMD_playerdisconnected+2+Bob", "CMD_startgame+1+t"});
    EXPECT_EQ(text("label_playername2"), "Vuzi");
    EXPECT_TRUE(chatLines().contains("Ann has started a TEAM game."));
}

// There is no SetUp join here; each test joins in its own seat.
class WatcherTest : public FakeHostTest {};

TEST_F(WatcherTest, AWatcherSeesTheWinnerButNotTheTurns) {
    joinAs("Eve", 5);
    hostSendsAll({"CMD_newplayerinfo+5+Eve", "CMD_existingplayers+1+Ann", "CMD_winner+Ann"});
    EXPECT_TRUE(visible("panel_winner"));
    EXPECT_EQ(sounds.last(), "WINNER");
    // The counter stays at 0 because this player never had a turn.
    EXPECT_EQ(text("label_round"), "Throws: 0");
}

class LateJoinerTest : public FakeHostTest {};

TEST_F(LateJoinerTest, ANewcomerInTheRunningTurnSeesItsDiceAndFinishesWithoutAThrow) {
    joinAs("Cat", 2);
    // The roll and a placed die arrive after the turn passes to seat 2, as they would for a player
    // who joined during that turn.
    hostSendsAll({"CMD_newplayerinfo+2+Cat", "CMD_existingplayers+1+Ann", "CMD_nextplayer+2",
                  "CMD_thedart+1+2+1+2+1+6+6+6+5+5+5+4+", "CMD_placedice+2+1+1+2+1"});
    // Clears the join traffic, so the autoplace request can be compared alone.
    requests();
    EXPECT_EQ(text("label_turn"), "Your Turn.");
    EXPECT_FALSE(visible("button_throwdarts")) << "the dice are thrown already";
    ASSERT_TRUE(visible("button_autoplace"));
    EXPECT_TRUE(w().control<QWidget>("image_dice", 2)->isVisible()) << "the roll is shown";
    QTest::mouseClick(w().control<QWidget>("button_autoplace"), Qt::LeftButton);
    EXPECT_EQ(requests(), QList<QByteArray>({"CMD_autoplace+2"}));

    // Its next turn is an ordinary one.
    hostSendsAll({"CMD_endturn+2+0+1+19+19", "CMD_nextplayer+1",
                  "CMD_thedart+1+1+1+1+1+1+1+1+1+1+1+1+", "CMD_endturn+1+0+4+4+4",
                  "CMD_nextplayer+2"});
    // After a full round, the new turn starts with the throw button again.
    EXPECT_TRUE(visible("button_throwdarts"));
    EXPECT_FALSE(visible("button_autoplace"));
}

TEST_F(BoardTest, ALongNameEndsInAnEllipsisWithTheWholeNameInItsTooltip) {
    const QString longName = "Bartholomew Featherstonehaugh";
    hostSendsAll({"CMD_existingplayers+3+" + longName.toUtf8()});
    auto* name = w().control<ui::ElidedLabel>("label_playername", 3);
    // The label keeps the whole name as its text, while the ellipsis appears only in what is
    // shown.
    EXPECT_EQ(name->text(), longName) << "the game reads names back from the label";
    EXPECT_TRUE(name->elided());
    // A synthetic tooltip request at (5, 5) inside the label.
    QHelpEvent ask(QEvent::ToolTip, QPoint(5, 5), name->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(name, &ask);
    EXPECT_EQ(QToolTip::text(), longName);
    EXPECT_FALSE(w().control<ui::ElidedLabel>("label_playername", 1)->elided()) << "Ann";
}
