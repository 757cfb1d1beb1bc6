#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The lobby's tables, in memory. Time is passed in (milliseconds on a monotonic
// clock), so the rules of lifetimes read and test without timers.
class TableRegistry {
  public:
    static constexpr int kMaxTablesPerAddress = 8;
    static constexpr int kMaxListed = 500;
    static constexpr int kMaxName = 40;
    static constexpr qint64 kKeepCodeMs = 10 * 60 * 1000;

    // Who holds a table: the lobby's number for the host's connection, 0 while the
    // host is away.
    using Owner = quint64;

    struct Table {
        QString code;
        QString secret;
        QHostAddress address;
        quint16 port = 0;
        bool isPrivate = false;
        QString name;
        int players = 0;
        int watching = 0;
        bool playing = false;
        bool reachable = false;
        Owner owner = 0;
        qint64 lastHeard = 0;  // the last word from its host
        qint64 leftAt = 0;     // when its host's connection closed
        // Reached through the lobby's relay at this address rather than at its own.
        bool relayed = false;
        QHostAddress relayAddress;
        quint16 relayPort = 0;

        // Where players join it.
        QHostAddress joinAddress() const { return relayed ? relayAddress : address; }
        quint16 joinPort() const { return relayed ? relayPort : port; }
    };

    struct Announcement {
        quint16 port = 0;
        bool isPrivate = false;
        QString secret;  // "" for a new code
        QString name;
    };

    enum class Outcome { Listed, PortChanged, Unchanged, TooMany };

    // `owner`'s table as announced from `address` (already plain); the code stays
    // with the connection, or with the secret on a new connection.
    Outcome announce(Owner owner, const QHostAddress& address, const Announcement& a, qint64 now);
    // The counts of `owner`'s table; false when they are out of bounds or it has none.
    bool update(Owner owner, int players, int watching, bool playing, qint64 now);
    // A word from the host without news.
    void heard(Owner owner, qint64 now);
    void setReachable(Owner owner, bool reachable);
    // `owner`'s table is reached through the relay at `address` and `port`, or, with a
    // null address, at its own again; either way it waits for a new check.
    void setRelay(Owner owner, const QHostAddress& address, quint16 port);
    // Whether a table other than `owner`'s is relayed at `address` and `port`.
    bool relayTaken(const QHostAddress& address, quint16 port, Owner owner) const;
    // The host's connection closed: the table leaves the list, its code is kept.
    void left(Owner owner, qint64 now);
    // Forgets codes kept longer than their time.
    void expire(qint64 now);

    // What other lobby processes sharing the list hold: their live tables at an
    // address, and whether a code is theirs. Unset for a lobby of its own.
    std::function<int(const QHostAddress&)> elsewhereAt;
    std::function<bool(const QString&)> takenElsewhere;
    // Keeps `code` with `secret` as if its host had just left here, unless the code
    // is known: a host that held it at another lobby process may take it over.
    void keep(const QString& code, const QString& secret, qint64 now);
    // Gives `owner`'s table another code (another process holds this one); false
    // when it has no table or the code is known here.
    bool recode(Owner owner, const QString& code);
    // The table that holds `code` (normalized) or `secret`, whether its host is here or away.
    const Table* withCode(const QString& code) const;
    const Table* withSecret(const QString& secret) const;
    // The tables whose hosts are connected here.
    QList<const Table*> held() const;

    const Table* tableOf(Owner owner) const;
    // A listed or private table by its code typed in any case, when reachable.
    const Table* find(const QString& code) const;
    // The listed tables, the most recently heard first, at most kMaxListed; `more`
    // receives how many were left out.
    QList<const Table*> listing(int* more) const;
    int size() const { return int(byCode_.size()); }

  private:
    Table* held(Owner owner) const;
    int tablesAt(const QHostAddress& address, Owner except) const;
    QString unusedCode() const;

    QHash<QString, std::shared_ptr<Table>> byCode_;
    QHash<Owner, std::shared_ptr<Table>> byOwner_;
};
