#pragma once

#include <QByteArray>
#include <QPainter>
#include <QString>
#include <vector>

class Tchat;
class ScoreCard;

// The score cards, the score labels and the winner panel: the client mirrors each
// seat's marks from the completed darts and shows the scores the host sends.
class ScoreCards {
  public:
    explicit ScoreCards(Tchat& window);

    void postscore(int seat, const QString& dart);
    void stringgrid_player1DrawCell(QPainter& p, ScoreCard& card, int column, int row, QRect rect);
    void endturn(const QByteArray& data);
    void winner(const QByteArray& data);
    // CMD_winningseats: which seats the next winner text names.
    void winningseats(const QByteArray& data);
    void redraw(int seat);
    // Shows a score in the seat's label, in a smaller or narrower face where the
    // design size would cut it.
    void showScore(int seat, const QString& score);
    // A seat's name, score and marks as a screen reader reads its card.
    QString describe(int seat) const;

    static constexpr int kScorePoints = 12;

  private:
    // The winners' seats: as the host named them, or (from a host that does not)
    // the seats whose names the winner text joins.
    std::vector<int> seatsOfWinners(const QString& names);

    Tchat& w_;
    std::vector<int> announcedSeats_;
};
