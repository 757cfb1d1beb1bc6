#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <array>

#include "host/tplayer.h"

// The player seats whose connection dropped during the game, kept for their player
// to come back to: until the next game starts or for two minutes. A player proves
// who he is with the key the host gave him for the seat, not with a name anybody
// could type.
class Rejoin {
  public:
    static constexpr int kHoldMs = 120000;

    void setHoldMs(int ms) { holdMs_ = ms; }
    void remember(int seat, const QByteArray& key);
    void forget(int seat);
    void forgetAll();
    // Whether `seat` is kept for a player to come back to.
    bool held(int seat) const;
    // The kept seat of that key, or 0.
    int seatOf(const QByteArray& key) const;

  private:
    struct Kept {
        QByteArray key;
        QDeadlineTimer until;
    };
    std::array<Kept, kPlayerSeats + 1> kept_{};  // by seat; 0 unused
    int holdMs_ = kHoldMs;
};
