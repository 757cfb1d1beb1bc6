#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class Tchat;

// Who sits where, as the host announces it: the login reply, arrivals and
// departures of players and spies, the full game, the version notices, the board
// of a game already running, and the board reset.
class Seating {
  public:
    explicit Seating(Tchat& window);

    void sendloginfo(const QByteArray& seatText);
    // CMD_seatkey: kept for coming back to this seat after a crash.
    void seatkey(const QByteArray& data);
    void newplayerinfo(const QByteArray& data);
    void playerdisconnected(const QByteArray& data);
    void loadboard(const QByteArray& data);
    void full();
    void havewrongversion(const QByteArray& data);
    void wrongversion();
    void clearall();

  private:
    void notice(const QString& text);
    std::uint16_t port() const;

    Tchat& w_;
};
