#pragma once

#include <QHash>
#include <QSet>
#include <QTimer>
#include <map>
#include <memory>

#include "lobby/redislink.h"
#include "lobby/tablestore.h"

// The list shared by several lobby processes through Redis. Each process writes
// its own tables to Redis, with key lifetimes that forget a dead process's tables
// on their own, and mirrors every process's tables once a second; listings and
// look-ups are answered from its own tables and the mirror. While Redis is away it
// serves its own tables and tries again.
//
// Keys: quivelo:lobby:table:CODE (a listed table, lives `listedMs` after its last
// write), quivelo:lobby:code:CODE -> SECRET and quivelo:lobby:secret:SECRET -> CODE
// (the code's claim, kept `keptMs` after its host left), and the sorted set
// quivelo:lobby:tables (codes by when their hosts were last heard). A player at one
// process who wants to join a relayed table whose host is connected to another one
// is asked for over the channel quivelo:lobby:permit:INSTANCE of that process.
class RedisTableStore : public TableStore {
  public:
    static constexpr int kMaxMirrored = 50000;
    static constexpr int kBatch = 1000;
    static constexpr int kMaxAsking = 1000;
    // The other process waits 5 s for its host, and answers.
    static constexpr int kAskingMs = 7000;

    struct Options {
        QString host;
        quint16 port = 6379;
        qint64 listedMs = 90 * 1000;
        qint64 keptMs = TableRegistry::kKeepCodeMs;
        int refreshMs = 1000;
    };

    RedisTableStore(const Options& options, std::function<void(const QString&)> log);

    void announce(Owner owner, const QHostAddress& address, const Announcement& a, qint64 now,
                  std::function<void(Outcome)> done) override;
    bool update(Owner owner, int players, int watching, bool playing, qint64 now) override;
    void heard(Owner owner, qint64 now) override { own_.heard(owner, now); }
    void setReachable(Owner owner, bool reachable) override;
    void setRelay(Owner owner, const QHostAddress& address, quint16 port) override;
    bool relayTaken(const QHostAddress& address, quint16 port, Owner owner) const override;
    void left(Owner owner, qint64 now) override;
    void expire(qint64 now) override { own_.expire(now); }

    const Table* tableOf(Owner owner) const override { return own_.tableOf(owner); }
    const Table* find(const QString& code) const override;
    QList<const Table*> listing(int* more) const override;
    int size() const override { return own_.size(); }
    bool askElsewhere(const Table& t, const QHostAddress& from, PermitAnswer answer) override;

    // The clock the lobby passes in (QElapsedTimer's reference, in milliseconds).
    static qint64 monotonicNow();

  private:
    struct Gathering;
    struct Counts {
        int players = 0;
        int watching = 0;
        bool playing = false;
        bool valid = false;
    };

    void settle(Owner owner, const QHostAddress& address, const Announcement& a,
                const std::function<void(Outcome)>& done);
    void claim(Owner owner, int tries, const std::function<void(Outcome)>& done);
    void write(const Table& t);
    void tick();
    void refresh();
    void mirrored(const Gathering& g);
    bool heldHere(const QString& code) const;
    void notice(const QByteArray& message);
    void answered(quint64 ask, const std::optional<QString>& why);
    QString unusedCode() const;

    Options options_;
    std::function<void(const QString&)> log_;
    RedisLink link_;
    RedisLink notices_;  // subscribed to this process's own channel
    TableRegistry own_;
    QHash<QString, Table> mirror_;               // other processes' live tables
    QHash<QString, QByteArray> mirrorInstance_;  // and the process of each
    QHash<QHostAddress, int> mirrorAt_;
    QHash<Owner, qint64> written_;
    QSet<Owner> claiming_;
    QHash<Owner, int> looking_;   // announcements whose secret is looked up in Redis
    QHash<Owner, Counts> early_;  // counts that came meanwhile
    QTimer tick_;
    QByteArray instance_;
    bool refreshing_ = false;
    struct Asking {
        PermitAnswer answer;
        std::unique_ptr<QTimer> limit;
    };
    std::map<quint64, Asking> asking_;
    quint64 nextAsk_ = 1;
};
