#pragma once

#include <functional>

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
    virtual void left(Owner owner, qint64 now) = 0;
    virtual void expire(qint64 now) = 0;

    virtual const Table* tableOf(Owner owner) const = 0;
    virtual const Table* find(const QString& code) const = 0;
    virtual QList<const Table*> listing(int* more) const = 0;
    // The codes this process knows, its hosts' away or not.
    virtual int size() const = 0;
};
