/*
 * Helpers over the seat table that the host calls at accept and at login; they only read the
 * table, and chooseSeat changes only sockcount.
 */
#include "host/seatrules.h"

namespace seatrules {

int chooseSeat(const SeatTable& players, int& sockcount, const std::function<bool(int)>& held) {
    for (int seat = 1; seat <= sockcount; ++seat)
        if (!players[seat].connected && !held(seat)) return seat;
    // E.g. with seats 1 to 4 in use and sockcount 4, this opens seat 5 and sockcount becomes 5;
    // held seats are reused only once sockcount has reached nine.
    if (sockcount < kSeats) return ++sockcount;
    for (int seat = 1; seat <= sockcount; ++seat)
        if (!players[seat].connected) return seat;
    return 0;
}

QString cleanName(const QString& typed) {
    return loginname::clean(typed);
}

QString uniqueName(const QString& clean, int seat, const SeatTable& players) {
    QString name = clean.trimmed().isEmpty() ? QString("Player %1").arg(seat) : clean;
    auto taken = [&](const QString& n) {
        if (n.compare("Vuzi", Qt::CaseInsensitive) == 0) return true;
        for (int other = 1; other <= kSeats; ++other)
            if (other != seat && players[other].connected &&
                players[other].name.compare(n, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Each pass gives a longer name, and there are at most eight others to differ from.
    while (taken(name))
        name += QString(" (%1)").arg(seat);
    return name;
}

}  // namespace seatrules
