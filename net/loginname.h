#pragma once

#include <QString>

// Login names are outside input wherever they arrive: in a login on the game port
// or in a table announced on the local network.
namespace loginname {

inline constexpr int kMaxName = 24;

// The typed name without control characters, cut to 24 characters.
QString clean(const QString& typed);

}  // namespace loginname
