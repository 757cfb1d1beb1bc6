/*
 * Implements TableStore with a single TableRegistry kept in process memory. Each call is passed
 * straight to that registry. find() and listing() therefore see only tables announced to this
 * process.
 */
#pragma once

#include "lobby/tablestore.h"

// The tables of one lobby process, in its memory only.
class MemoryTableStore : public TableStore {
  public:
    void announce(Owner owner, const QHostAddress& address, const Announcement& a, qint64 now,
                  std::function<void(Outcome)> done) override {
        // The outcome is known at once, so done runs synchronously inside announce() rather than
        // on a later pass of the event loop.
        done(registry_.announce(owner, address, a, now));
    }
    bool update(Owner owner, int players, int watching, bool playing, qint64 now) override {
        return registry_.update(owner, players, watching, playing, now);
    }
    void heard(Owner owner, qint64 now) override { registry_.heard(owner, now); }
    void setReachable(Owner owner, bool reachable) override {
        registry_.setReachable(owner, reachable);
    }
    void setRelay(Owner owner, const QHostAddress& address, quint16 port) override {
        registry_.setRelay(owner, address, port);
    }
    bool relayTaken(const QHostAddress& address, quint16 port, Owner owner) const override {
        return registry_.relayTaken(address, port, owner);
    }
    void left(Owner owner, qint64 now) override { registry_.left(owner, now); }
    void expire(qint64 now) override { registry_.expire(now); }

    const Table* tableOf(Owner owner) const override { return registry_.tableOf(owner); }
    const Table* find(const QString& code) const override { return registry_.find(code); }
    QList<const Table*> listing(int* more) const override { return registry_.listing(more); }
    int size() const override { return registry_.size(); }

  private:
    TableRegistry registry_;
};
