#pragma once

#include <QByteArray>

#include "lobby/tablestore.h"
#include "net/requesthead.h"

// What the lobby answers a browser: "/" is a small page of the public tables, each
// a link to the table's own browser page; "/CODE" sends the browser on to the table
// of that code. Every answer ends the connection.
namespace lobbypage {

QByteArray answer(const http::RequestHead& head, const TableStore& registry);
// The code a request for a relayed table's "/CODE" names: its host must let the
// browser in before the answer. Empty for any other request.
QString relayedCode(const http::RequestHead& head, const TableStore& registry);
// The answer for a browser the table's host did not let in, `why` in words.
QByteArray denied(const http::RequestHead& head, const QString& why);
// A short answer for a request the lobby will not read (400, 405, 431).
QByteArray refusal(int status);

}  // namespace lobbypage
