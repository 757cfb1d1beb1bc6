#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <array>
#include <memory>

class BoardKeys;
class Tchat;

// The client side of a turn: whose turn it is, the throw and autoplace buttons, the
// twelve dice scattered on the dice panel, the clicks that ask for a placement, and
// each die moving onto its dart. The board changes only when the host announces.
class DiceBoard {
  public:
    explicit DiceBoard(Tchat& window);
    ~DiceBoard();

    void StartGame1Click();
    void StartTeamGame1Click();
    // Space starts a solo game while none runs and nobody but Vuzi sits with the player.
    bool startsBySpace() const;
    void startthegame(const QByteArray& data);
    void getnextplayer(const QByteArray& data);
    // CMD_throwcount: the player is back in a seat that has had turns in this game.
    void throwcount(const QByteArray& data);
    void button_throwdartsClick();
    void button_autoplaceClick();
    void loaddice(const QByteArray& data);
    void cleardarts();
    void image_dice1MouseDown(int die, Qt::MouseButton button);
    void placedice(const QByteArray& data);

    bool clickable(int die) const { return clickable_[size_t(die - 1)]; }
    bool occupied(int dart, int slot) const { return occupied_[size_t((dart - 1) * 4 + slot - 1)]; }
    BoardKeys& keys() { return *keys_; }

    // Where the thrown-dart picture of a completed dart of this value sits.
    static QPoint throwndartPlace(const QString& value);

  private:
    void requestStart(const char* kind);
    void placeDie(int die);
    QString caption(int seat) const;
    // The turn is this client's player's, by name: the host may be playing it for him.
    bool ownTurn() const;
    // What a screen reader says for the four slots of a dart: each die and the total.
    void describeDart(int dart);
    void showThrows();

    Tchat& w_;
    std::unique_ptr<BoardKeys> keys_;
    std::array<bool, 12> clickable_{};
    std::array<bool, 12> occupied_{};
    std::array<int, 12> faces_{};      // each die's value in the last roll
    std::array<int, 12> slotFaces_{};  // the value of the die in each slot, 0 for none
    int throws_ = 0;
    bool askedTeam_ = false;  // this player asked for the team game about to start
};
