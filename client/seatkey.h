#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The key a host gave this player for his seat, kept in the settings file so that
// it outlives the program: started again after a crash, the program claims the seat
// back with it. Only the last table's key is kept, and only that table is shown it:
// the table at the address the connection reached and its port, not at the name or
// list of addresses typed, of which any other may be somebody else's.
namespace seatkey {

QByteArray load(const QString& host, std::uint16_t port);
// Failing to write costs only the claim; the game goes on.
void save(const QString& host, std::uint16_t port, const QByteArray& key);

}  // namespace seatkey
