/*
 * Keeps one key and deadline per player seat, indexed by seat number; a seat counts as held only
 * while its key is non-empty and unexpired, so expired entries never need sweeping.
 */
#include "host/rejoin.h"

void Rejoin::remember(int seat, const QByteArray& key) {
    if (seat < 1 || seat > kPlayerSeats || key.isEmpty()) return;
    kept_[seat] = {key, QDeadlineTimer(holdMs_)};
}

void Rejoin::forget(int seat) {
    if (seat >= 1 && seat <= kPlayerSeats) kept_[seat] = {};
}

void Rejoin::forgetAll() {
    kept_.fill({});
}

bool Rejoin::held(int seat) const {
    return seat >= 1 && seat <= kPlayerSeats && !kept_[seat].key.isEmpty() &&
           !kept_[seat].until.hasExpired();
}

int Rejoin::seatOf(const QByteArray& key) const {
    if (key.isEmpty()) return 0;
    // An expired seat's key no longer matches, so a late claim finds no seat.
    for (int seat = 1; seat <= kPlayerSeats; ++seat)
        if (held(seat) && kept_[seat].key == key) return seat;
    return 0;
}
