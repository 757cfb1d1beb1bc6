/*
 * Keeps the four seats' cards, score labels and winner panel in step with the host's messages.
 * postscore changes the marks in the shared client state. redraw repaints a card, whose cells
 * stringgrid_player1DrawCell paints from those same marks, and tells screen readers that
 * describe's text changed. showScore fits each score into its label's width. winningseats stores
 * the seats the host names, and winner consumes them once to mark the winners, end the game and
 * add to the tally.
 */
#include "client/scorecards.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <utility>

#include "client/diceboard.h"
#include "client/scorecard.h"
#include "client/sounds.h"
#include "client/tchat.h"
#include "client/turnmarks.h"
#include "client/windows.h"
#include "net/protocol.h"
#include "tally/ttallylist.h"
#include "ui/accessibletext.h"

using protocol::Fields;
using protocol::Msg;

namespace {
// A number is closed at three marks; postscore caps marks at this count.
constexpr int kClosed = 3;
// Columns 0 to 5 hold the numbers 15 to 20, so a number minus 15 is its column; column 6 is the
// bull.
constexpr int kBullColumn = 6;
constexpr double kSmallestScorePoints = 5;

// Text fits only when its ink starts at or right of the left edge and ends inside the width, and
// its advance is no wider, so neither overhanging glyphs nor spacing are cut.
bool wholeIn(const QFontMetrics& fm, const QString& text, int width) {
    const QRect ink = fm.boundingRect(text);
    return ink.left() >= 0 && ink.right() < width && fm.horizontalAdvance(text) <= width;
}

// The font that shows the text whole in the label with the tallest digits; among
// equally tall ones the least condensed, then the largest, so short scores keep
// the design size and face.
QFont fittedFont(const QLabel& label, const QString& text) {
    // smallest ends as the last font tried, 5 points Condensed, which is used when nothing fits.
    QFont best, smallest;
    int bestHeight = -1, bestStretch = 0;
    // Sizes step down by half points from 12 to 5, fifteen sizes, each tried in three widths, so
    // at most 45 fonts are tried; a fit at 12 points unstretched returns at once.
    for (double points = ScoreCards::kScorePoints; points >= kSmallestScorePoints; points -= 0.5)
        for (int stretch : {QFont::Unstretched, QFont::SemiCondensed, QFont::Condensed}) {
            QFont f = label.font();
            f.setPointSizeF(points);
            f.setStretch(stretch);
            smallest = f;
            const QFontMetrics fm(QFont(f, &label));
            if (!wholeIn(fm, text, label.width())) continue;
            if (points == ScoreCards::kScorePoints && stretch == QFont::Unstretched) return f;
            const int height = fm.tightBoundingRect(text).height();
            // A taller tight height wins. On a tie the larger stretch value, the less condensed
            // face, wins. Sizes come largest first and the test is strict, so an equal later font
            // never displaces an earlier, larger one.
            if (height > bestHeight || (height == bestHeight && stretch > bestStretch)) {
                best = f;
                bestHeight = height;
                bestStretch = stretch;
            }
        }
    return bestHeight < 0 ? smallest : best;  // only past six digits
}

}  // namespace

ScoreCards::ScoreCards(Tchat& window) : w_(window) {
    for (int seat = 1; seat <= 4; ++seat) {
        // Each seat's card routes its painting to the shared draw function, which finds the seat
        // again from the card's tag.
        auto* card = w_.control<ScoreCard>("stringgrid_player", seat);
        card->onDrawCell = [this](QPainter& p, ScoreCard& card, int column, int row, QRect rect) {
            stringgrid_player1DrawCell(p, card, column, row, rect);
        };
        // Worked out when asked: names, marks and scores change in many places.
        ui::setAccessibleText(card, QAccessible::StaticText,
                              [this, seat] { return describe(seat); });
    }
}

QString ScoreCards::describe(int seat) const {
    const QString name = w_.control<QLabel>("label_playername", seat)->text();
    // An empty seat reads as waiting instead of listing its zero marks.
    if (name == "<Waiting>") return QString("Seat %1: waiting for a player").arg(seat);
    QStringList marks;
    const auto& card = w_.state().cardmarks[size_t(seat - 1)];
    for (int column = 0; column <= kBullColumn; ++column) {
        const int m = card[size_t(column)];
        const QString number =
            column == kBullColumn ? QString("Bull") : QString::number(15 + column);
        marks << number + ": " +
                     (m >= kClosed ? QString("closed")
                      : m == 1     ? QString("1 mark")
                                   : QString("%1 marks").arg(m));
    }
    return QString("%1, score %2; %3")
        .arg(name, w_.control<QLabel>("label_score", seat)->text(), marks.join(", "));
}

void ScoreCards::redraw(int seat) {
    auto* card = w_.control<QWidget>("stringgrid_player", seat);
    card->update();
    ui::accessibleTextChanged(card);
}

void ScoreCards::postscore(int seat, const QString& dart) {
    if (seat < 1 || seat > 4) return;
    auto& marks = w_.state().cardmarks[size_t(seat - 1)];
    // A bull adds one mark and a double bull two, both capped at closed, so a double bull on two
    // bull marks leaves three.
    if (dart == "Bull") {
        marks[kBullColumn] = qMin(kClosed, marks[kBullColumn] + 1);
    } else if (dart == "dBull") {
        marks[kBullColumn] = qMin(kClosed, marks[kBullColumn] + 2);
    } else {
        bool isNumber = false;
        const int v = dart.toInt(&isNumber);
        // Only 15 to 20 count, and a closed number takes no further mark; other text such as "14"
        // changes nothing, though the card is still redrawn.
        if (isNumber && v >= 15 && v <= 20 && marks[size_t(v - 15)] < kClosed)
            ++marks[size_t(v - 15)];
    }
    redraw(seat);
}

void ScoreCards::stringgrid_player1DrawCell(QPainter& p, ScoreCard& card, int column, int row,
                                            QRect rect) {
    const int m = w_.state().cardmarks[size_t(card.tag() - 1)][size_t(column)];
    p.fillRect(rect, Qt::black);
    const ImageLists& lists = w_.imageLists();
    p.drawPixmap(rect.topLeft(),
                 row == 0 ? lists.imagelist_numbers.at(column) : lists.imagelist_lights.at(m));
}

void ScoreCards::endturn(const QByteArray& data) {
    Fields f(Msg::endturn, data);
    const int seat = f.number(0);
    const int score = f.number(1);  // the darts were marked one by one as they landed
    if (seat < 1 || seat > 4) return;
    showScore(seat, QString::number(score));
    // One line a turn: a team game's second end of turn, for the partner, adds none.
    if (w_.ShowTurnResults1->isChecked() && seat == w_.state().turnseat)
        w_.addlinetochat(QString("%1: %2, %3, %4 - score %5")
                             .arg(w_.control<QLabel>("label_playername", seat)->text(), f.text(2),
                                  f.text(3), f.text(4), QString::number(score)),
                         Tchat::systemColour());
}

void ScoreCards::showScore(int seat, const QString& score) {
    auto* label = w_.control<QLabel>("label_score", seat);
    label->setText(score);
    // The text is set first, then fittedFont measures it against the label's width and keeps 12
    // points unstretched whenever that fits.
    label->setFont(fittedFont(*label, score));
    // The card is told, not the label, because its described text includes the score.
    ui::accessibleTextChanged(w_.control<QWidget>("stringgrid_player", seat));
}

void ScoreCards::winningseats(const QByteArray& data) {
    announcedSeats_.clear();
    // The first field joins seats with "+", so "1+3" stores seats 1 and 3; numbers outside 1 to 4
    // are skipped and at most four are kept.
    for (const QByteArray& field : Fields(Msg::winningseats, data).raw(0).split('+')) {
        const int seat = protocol::toNumber(field);
        if (seat >= 1 && seat <= 4 && announcedSeats_.size() < 4) announcedSeats_.push_back(seat);
    }
}

std::vector<int> ScoreCards::seatsOfWinners(const QString& names) {
    // Taking the stored seats also clears them, so an announcement serves one winner message only.
    std::vector<int> seats = std::exchange(announcedSeats_, {});
    if (!seats.empty()) return seats;
    const QStringList winners = names.split(" and ");
    // Without an announcement the text is split on " and ", and every seat whose name label equals
    // a part is taken, in seat order; two seats showing one name would both count.
    for (int s = 1; s <= 4; ++s)
        if (winners.contains(w_.control<QLabel>("label_playername", s)->text())) seats.push_back(s);
    return seats;
}

void ScoreCards::winner(const QByteArray& data) {
    const QString names = Fields(Msg::winner, data).text(0);
    // Read before seatsOfWinners, which empties the announcement.
    const bool named = !announcedSeats_.empty();
    const std::vector<int> seats = seatsOfWinners(names);
    w_.sounds().playsounds("winner");
    w_.control<QWidget>("button_autoplace")->hide();
    w_.control<QWidget>("button_throwdarts")->hide();
    w_.turnMarks().showWinners(seats);
    w_.state().gameover = true;
    w_.state().gameon = false;
    w_.control<QLabel>("label_turn")->setText("Game over.");
    // The number of announced seats decides whether this is a team, or, without an announcement, "
    // and " in the winner text; this picks "have" or "has".
    const bool team = named ? seats.size() > 1 : names.contains(" and ");
    w_.addlinetochat(names + (team ? " have Won the Game!" : " has Won the Game!"),
                     Tchat::systemColour());
    w_.control<QLabel>("label_winner1")->setText(names);
    w_.control<QLabel>("label_winner2")->setText(names);
    QWidget* panel = w_.control<QWidget>("panel_winner");
    panel->raise();  // over the dice lying on the darts
    panel->show();

    // Watchers do not tally, nor do team games, even one won by a single name
    // because the partner left.
    const int seat = w_.state().myseat;
    Ttallylist* tally = w_.windows().tallylist;
    if (seat < 1 || seat > 4 || !tally || !tally->hasCurrentPlayers() || team ||
        w_.state().teamgame)
        return;
    // The game is the player's own only when the winners are exactly the player's seat; any other
    // result is tallied under the winner text.
    const bool mine = seats == std::vector<int>{seat};
    tally->addgame(mine ? QString(tally::TallyStore::kOwnWin) : names);
}
