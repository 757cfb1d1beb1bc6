/*
 * Turns the host's goodbye reason into the sentence a player reads; any unknown reason reads as a
 * closed game.
 */
#include "net/farewell.h"

namespace farewell {

QString forReason(const QByteArray& reason) {
    if (reason == "removed") return "The host removed you from the game.";
    if (reason == "barred") return "The host removed you from this table.";
    return "The host has closed the game.";
}

}  // namespace farewell
