#pragma once

#include <QByteArray>

#include "lobby/tablestore.h"
#include "net/requesthead.h"

// What the lobby answers a browser: "/" is a small page of the public tables, each
// a link to the table's own browser page; "/CODE" sends the browser on to the table
// of that code. Every answer ends the connection.
namespace lobbypage {

QByteArray answer(const http::RequestHead& head, const TableStore& registry);
// A short answer for a request the lobby will not read (400, 405, 431).
QByteArray refusal(int status);

}  // namespace lobbypage
