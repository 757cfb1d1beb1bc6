#pragma once

#include <QObject>
#include <vector>

class DiceBoard;
class QWidget;
class Tchat;

// A turn played from the keyboard while the dice board has the focus: Space throws
// (and starts a solo game while none runs), A places the rest automatically, Left and Right choose
// a die (drawn framed) and Enter places it as a click on it would. The chat input keeps every key
// it takes; Escape there gives the focus back to the board.
class BoardKeys : public QObject {
  public:
    BoardKeys(Tchat& window, DiceBoard& board);

    // After a roll or a placement: the choice stays on a die that can still be
    // placed, or moves on to the next one.
    void diceChanged();
    int chosen() const { return chosen_; }
    QWidget* board() const { return board_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool boardKey(int key);
    void step(int by);
    void choose(int die);
    // The dice this player may place now, from left to right as they lie.
    std::vector<int> placeable() const;

    Tchat& w_;
    DiceBoard& dice_;
    QWidget* board_;
    int chosen_ = 0;
    std::vector<int> order_;  // placeable() when the choice last moved
};
