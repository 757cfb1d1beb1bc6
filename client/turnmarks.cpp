/*
 * Builds the turn markers on the player panel and switches them on and off. The constructor makes
 * one hidden green frame and one hidden team letter for each of the four seats, parents each to
 * the panel of that seat's name label, and stores them in two arrays indexed by seat minus one.
 * The game commands only show or hide these widgets: startGame clears the frames and sets the
 * letters, showMover and showWinners choose which frames show, and leftAfterGame clears one seat.
 * framed and teamMark read visibility back, so the widgets themselves are the record of who is
 * marked.
 */
#include "client/turnmarks.h"

#include <QFrame>
#include <QLabel>
#include <algorithm>

#include "client/tchat.h"

namespace {

// Seats 1 to 4 are the player seats; every caller below returns or answers false for any other
// number rather than index past the four-slot arrays.
bool isPlayerSeat(int seat) {
    return seat >= 1 && seat <= 4;
}

}  // namespace

TurnMarks::TurnMarks(Tchat& window) : w_(window) {
    for (int seat = 1; seat <= 4; ++seat) {
        QWidget* name = w_.control<QWidget>("label_playername", seat);
        QWidget* card = w_.control<QWidget>("stringgrid_player", seat);
        QWidget* panel = name->parentWidget();
        // Round the name, the card and the score beside it, behind them all.
        auto* frame = new QFrame(panel);
        frame->setObjectName(QString("frame_turn%1").arg(seat));
        // The frame starts 4 pixels left of and 2 above the name, keeps the same margin on both
        // sides of the panel, and ends 3 pixels below the card; a name at x 10 in a 200-wide panel
        // gives x 6 and width 188.
        frame->setGeometry(name->x() - 4, name->y() - 2, panel->width() - 2 * (name->x() - 4),
                           card->geometry().bottom() - name->y() + 5);
        frame->setStyleSheet("QFrame { border: 2px solid rgb(0,255,0); background: transparent; }");
        frame->lower();
        frame->hide();
        frames_[size_t(seat - 1)] = frame;

        // Seats 1 and 3 play against 2 and 4: a letter, so it reads in grey scale too.
        auto* team = new QLabel(seat % 2 == 1 ? "A" : "B", panel);
        team->setObjectName(QString("label_team%1").arg(seat));
        team->setTextFormat(Qt::PlainText);
        team->setAlignment(Qt::AlignCenter);
        team->setGeometry(name->x() + name->width() - 14, name->y() + 2, 13, 13);
        team->setStyleSheet(
            "QLabel { color: black; background: rgb(0,255,0); font-weight: bold; font-size: 7pt; "
            "}");
        team->setToolTip(seat % 2 == 1 ? "Team A: seats 1 and 3" : "Team B: seats 2 and 4");
        team->hide();
        teams_[size_t(seat - 1)] = team;
    }
}

void TurnMarks::startGame(bool team) {
    for (QFrame* f : frames_)
        f->hide();
    for (QLabel* t : teams_) {
        t->setVisible(team);
        // Raising puts the letter above the name label, which it overlaps at that label's right
        // edge.
        t->raise();
    }
}

void TurnMarks::showMover(int seat) {
    if (!isPlayerSeat(seat)) return;
    for (int s = 1; s <= 4; ++s)
        frames_[size_t(s - 1)]->setVisible(s == seat);
}

void TurnMarks::showWinners(const std::vector<int>& seats) {
    for (int s = 1; s <= 4; ++s)
        frames_[size_t(s - 1)]->setVisible(std::find(seats.begin(), seats.end(), s) != seats.end());
}

void TurnMarks::leftAfterGame(int seat) {
    if (!isPlayerSeat(seat)) return;
    frames_[size_t(seat - 1)]->hide();
    teams_[size_t(seat - 1)]->hide();
}

bool TurnMarks::framed(int seat) const {
    return isPlayerSeat(seat) && frames_[size_t(seat - 1)]->isVisible();
}

QString TurnMarks::teamMark(int seat) const {
    return isPlayerSeat(seat) && teams_[size_t(seat - 1)]->isVisible()
               ? teams_[size_t(seat - 1)]->text()
               : QString();
}
