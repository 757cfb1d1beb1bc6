#pragma once

#include <QByteArray>
#include <QString>

// What a player reads when the host ends his game: the same words in the window
// and from quivelo-bot.
namespace farewell {

// The host's CMD_goodbye reason ("removed", "barred", "closed") in words.
QString forReason(const QByteArray& reason);

inline constexpr const char* kFull = "Game is full";
inline constexpr const char* kLost = "The connection to the host was lost.";

}  // namespace farewell
