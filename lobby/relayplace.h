#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "lobby/relaycredentials.h"

// The lobby's TURN relay: the name hosts are told, the addresses that name has, and
// the secret its credentials are made with. Only an address of the relay is taken
// for a relayed table: the name is resolved at start and again when used.
class RelayPlace {
  public:
    static constexpr quint16 kDefaultPort = 3478;
    // Hosts cannot make the lobby ask the resolver more often than this.
    static constexpr int kFreshMs = 10 * 1000;
    static constexpr int kMaxWaiting = 256;

    RelayPlace(const QString& host, quint16 port, const QByteArray& secret);
    ~RelayPlace();

    const QString& host() const { return host_; }
    bool resolved() const { return !addresses_.isEmpty(); }
    quint16 port() const { return port_; }

    // Resolves the name; `done` gets the addresses (none when it has none).
    void resolve(const std::function<void(const QList<QHostAddress>&)>& done = {});
    // Whether `address` is the relay's, by a fresh look at its name (or the last one
    // when the resolver fails); `done` comes on a later pass of the event loop or at once.
    void confirm(const QHostAddress& address, const std::function<void(bool)>& done);
    // The address the lobby's connections to the relay leave from: what the relay
    // sees of the lobby's reachability checks.
    QHostAddress checkFrom() const;
    relaycredentials::Credentials credentials(const QString& code, qint64 nowSecs) const;

  private:
    void resolved(const QList<QHostAddress>& found);

    QString host_;
    quint16 port_;
    QByteArray secret_;
    QList<QHostAddress> addresses_;
    QElapsedTimer sinceLookup_;
    bool looking_ = false;
    std::vector<std::function<void(const QList<QHostAddress>&)>> waiting_;
    QObject context_;  // ends the resolver's answers with the place
};
