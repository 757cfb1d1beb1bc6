#pragma once

#include <QByteArrayView>

namespace http {

// What the first bytes of a new connection on the game port say it is. A browser
// speaks first with an HTTP request line ("GET / HTTP/1.1"); a game client says
// nothing until the host greets it, and its messages start "CMD_".
enum class FirstBytes { Game, Web, Undecided };

// The longest method a browser sends ("OPTIONS", "CONNECT") and then some.
inline constexpr int kMaxMethod = 10;

// Web: a method in capital letters and a space. Undecided: nothing yet, or only
// capital letters so far (a request line may arrive in pieces). Game: anything else.
FirstBytes sortFirstBytes(QByteArrayView bytes);

}  // namespace http
