#pragma once

#include <QByteArray>
#include <optional>

#include "lobby/tableregistry.h"

// A table as one lobby process writes it into Redis for the others: one line of
// tab-separated fields, the name last. What comes back from Redis is read as
// outside input: bounded, every field checked.
namespace redistablevalue {

inline constexpr int kMaxValue = 512;
// The owner of a table that another process holds.
inline constexpr TableRegistry::Owner kElsewhere = ~TableRegistry::Owner(0);

struct Remote {
    TableRegistry::Table table;  // owner kElsewhere; lastHeard left 0
    QByteArray instance;         // the process that wrote it
    qint64 heardWall = 0;        // its host's last word, ms since the epoch
};

// The value `instance` writes for `t`, its host last heard at `heardWall`.
QByteArray encode(const TableRegistry::Table& t, const QByteArray& instance, qint64 heardWall);

// The table under `code`, or nothing for a value that is not one.
std::optional<Remote> decode(const QString& code, const QByteArray& value);

// The start of every value `instance` writes.
QByteArray prefix(const QByteArray& instance);

// Whether `s` has the form of a table's secret.
bool isSecret(const QString& s);

}  // namespace redistablevalue
