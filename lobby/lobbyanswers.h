#pragma once

#include <QByteArray>

#include "lobby/tablestore.h"

// The lobby's answers that carry tables (lobby/protocol.md).
namespace lobbyanswers {

// LOBBY_entry for one table.
QByteArray entry(const TableStore::Table& t);

// The answer to LOBBY_list+: the listed tables' entries, then LOBBY_end.
QByteArray listing(const TableStore& store);

}  // namespace lobbyanswers
