#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "lobby/tableregistry.h"

// Where the lobby keeps its tables: in its own memory, or in a list it shares with
// other lobby processes. Time is passed in as for the registry.
class TableStore {
  public:
    using Owner = TableRegistry::Owner;
    using Table = TableRegistry::Table;
    using Announcement = TableRegistry::Announcement;
    using Outcome = TableRegistry::Outcome;

    virtual ~TableStore() = default;

    // As TableRegistry::announce; `done` gets the outcome at once or, for a shared
    // list, once the other processes' claims are known, never after the store is gone.
    virtual void announce(Owner owner, const QHostAddress& address, const Announcement& a,
                          qint64 now, std::function<void(Outcome)> done) = 0;
    virtual bool update(Owner owner, int players, int watching, bool playing, qint64 now) = 0;
    virtual void heard(Owner owner, qint64 now) = 0;
    virtual void setReachable(Owner owner, bool reachable) = 0;
    virtual void setRelay(Owner owner, const QHostAddress& address, quint16 port) = 0;
    // Whether another table than `owner`'s is relayed there: one allocation, one table.
    virtual bool relayTaken(const QHostAddress& address, quint16 port, Owner owner) const = 0;
    virtual void left(Owner owner, qint64 now) = 0;
    virtual void expire(qint64 now) = 0;

    virtual const Table* tableOf(Owner owner) const = 0;
    virtual const Table* find(const QString& code) const = 0;
    virtual QList<const Table*> listing(int* more) const = 0;
    // The codes this process knows, its hosts' away or not.
    virtual int size() const = 0;

    // A relayed table whose host is connected to another lobby process: asks that
    // process to have its host let the player at `from` in. `answer` gets "" when
    // the host does, why not in words, or nothing when that process did not answer;
    // false, and no answer, when no other process can be asked.
    using PermitAnswer = std::function<void(const std::optional<QString>& why)>;
    virtual bool askElsewhere(const Table&, const QHostAddress&, PermitAnswer) { return false; }
    // Another process asks for the table `code` whose host is connected here; `reply`
    // takes "" or why not.
    std::function<void(const QString& code, const QHostAddress& from,
                       std::function<void(const QString& why)> reply)>
        onPermitAsked;
};
