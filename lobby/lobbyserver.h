#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "lobby/lobbyconnection.h"
#include "lobby/reachabilitycheck.h"
#include "lobby/tableregistry.h"

// The lobby: takes connections on its port, keeps the tables hosts announce, checks
// that each can be reached, and answers players' listings and look-ups.
class LobbyServer {
  public:
    static constexpr int kMaxConnectionsPerAddress = 16;
    static constexpr int kExpireEveryMs = 60 * 1000;

    struct Options {
        bool allowPrivate = false;  // list tables at private addresses (a club's own network)
        int idleMs = LobbyConnection::kIdleMs;
        int checkTimeoutMs = ReachabilityCheck::kTimeoutMs;
    };

    explicit LobbyServer(Options options);
    ~LobbyServer();

    // Listens on every address, IPv6 and IPv4; port 0 takes any free port.
    bool listen(quint16 port);
    quint16 port() const { return listener_.serverPort(); }
    QString errorString() const { return listener_.errorString(); }

    std::function<void(const QString& line)> onLog;

    const TableRegistry& registry() const { return registry_; }
    int connections() const { return int(sessions_.size()); }

  private:
    struct Session {
        std::unique_ptr<LobbyConnection> connection;
        std::unique_ptr<ReachabilityCheck> check;
    };

    void accept();
    void handle(TableRegistry::Owner id, const QByteArray& message);
    void announce(TableRegistry::Owner id, const QStringList& fields);
    void checkReachable(TableRegistry::Owner id);
    void checked(TableRegistry::Owner id, bool reachable);
    void closed(TableRegistry::Owner id);
    QByteArray entry(const TableRegistry::Table& t) const;
    void log(const QString& line) const;
    qint64 now() const { return clock_.elapsed(); }

    Options options_;
    QTcpServer listener_;
    QTimer expiry_;
    QElapsedTimer clock_;
    TableRegistry registry_;
    std::map<TableRegistry::Owner, Session> sessions_;
    QHash<QHostAddress, int> perAddress_;
    TableRegistry::Owner nextId_ = 1;
};
