#pragma once

#include <QString>
#include <array>
#include <vector>

class QFrame;
class QLabel;
class Tchat;

// What the player panel shows at a glance: a green frame round the name and card
// of the seat to move (round the winners' once the game is won), and a team letter
// beside each name in a team game.
class TurnMarks {
  public:
    explicit TurnMarks(Tchat& window);

    // CMD_startgame: no frame until the first turn; team letters for a team game.
    void startGame(bool team);
    // CMD_nextplayer: the frame moves to the seat to move.
    void showMover(int seat);
    // CMD_winner: the frame marks every winning seat.
    void showWinners(const std::vector<int>& seats);

    // A player left a finished game: his seat keeps no winner frame nor team letter.
    void leftAfterGame(int seat);

    bool framed(int seat) const;
    QString teamMark(int seat) const;

  private:
    Tchat& w_;
    std::array<QFrame*, 4> frames_{};
    std::array<QLabel*, 4> teams_{};
};
