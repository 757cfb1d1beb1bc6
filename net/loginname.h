#pragma once

#include <QString>

// Login names are outside input wherever they arrive: in a login on the game port
// or in a table announced on the local network.
namespace loginname {

inline constexpr int kMaxName = 24;

// Whether a character would hide or reorder text rather than show: the control
// characters and the format characters of text direction and zero width.
bool hidden(char16_t c);

// The typed name without hidden characters, cut to 24 characters (or `maxLength`,
// for a table's name in the lobby), so that it reads the same in a window, a log
// line and the --find output.
QString clean(const QString& typed, int maxLength = kMaxName);

}  // namespace loginname
