#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "lobby/lobbyconnection.h"
#include "lobby/lobbyvisit.h"
#include "lobby/reachabilitycheck.h"
#include "lobby/relayplace.h"
#include "lobby/tablestore.h"

// The lobby: takes connections on its port, keeps the tables hosts announce, checks
// that each can be reached, and answers players' listings and look-ups.
class LobbyServer {
  public:
    static constexpr int kMaxConnectionsPerAddress = 16;
    static constexpr int kExpireEveryMs = 60 * 1000;
    // A browser speaks first; the lobby's own clients wait for its hello.
    static constexpr int kSortWaitMs = 300;
    // A relayed table's host lets each player in; the lobby waits this long for it.
    static constexpr int kPermitWaitMs = 5000;
    static constexpr int kMaxPermitsPerTable = 13;
    static constexpr int kMaxPermitsPerPlayer = 1;
    // Credentials last an hour: sent again well before.
    static constexpr int kRelayRenewMs = 50 * 60 * 1000;

    struct Options {
        bool allowPrivate = false;  // list tables at private addresses (a club's own network)
        int idleMs = LobbyConnection::kIdleMs;
        int checkTimeoutMs = ReachabilityCheck::kTimeoutMs;
        // The TURN relay offered to tables the lobby cannot reach; none when empty.
        QString relayHost;
        quint16 relayPort = RelayPlace::kDefaultPort;
        QByteArray relaySecret;
        int permitWaitMs = kPermitWaitMs;
        int relayRenewMs = kRelayRenewMs;
    };

    // The tables go to `store`, or stay in this process's memory without one.
    explicit LobbyServer(Options options, std::unique_ptr<TableStore> store = {});
    ~LobbyServer();

    // Listens on every address, IPv6 and IPv4; port 0 takes any free port.
    bool listen(quint16 port);
    quint16 port() const { return listener_.serverPort(); }
    QString errorString() const { return listener_.errorString(); }

    std::function<void(const QString& line)> onLog;

    const TableStore& registry() const { return *store_; }
    int connections() const { return int(sorting_.size() + sessions_.size() + visits_.size()); }

  private:
    // A new connection while its first bytes say whether it is a browser's.
    struct Sorting {
        std::unique_ptr<QTcpSocket> socket;
        std::unique_ptr<QTimer> wait;
    };
    struct Session {
        std::unique_ptr<LobbyConnection> connection;
        std::unique_ptr<ReachabilityCheck> check;
        std::unique_ptr<QTimer> renew;  // the relay's credentials, while offered
        quint64 relayedAsk = 0;         // the latest LOBBY_relayed, to drop older answers
        int asking = 0;                 // permits this player waits for
    };
    // A player waiting for a relayed table's host to let it in.
    using PermitAnswer = std::function<void(const QString& why)>;  // "" when let in
    struct Permit {
        TableRegistry::Owner host = 0;
        std::unique_ptr<QTimer> limit;
        PermitAnswer answer;
    };

    void accept();
    void sort(TableRegistry::Owner id, bool waitOver);
    void startSession(TableRegistry::Owner id, std::unique_ptr<QTcpSocket> socket);
    void startVisit(TableRegistry::Owner id, std::unique_ptr<QTcpSocket> socket);
    void gone(TableRegistry::Owner id, const QHostAddress& address);
    void handle(TableRegistry::Owner id, const QByteArray& message);
    void announce(TableRegistry::Owner id, const QStringList& fields);
    void announced(TableRegistry::Owner id, TableRegistry::Outcome outcome);
    void checkReachable(TableRegistry::Owner id);
    void checked(TableRegistry::Owner id, bool reachable);
    void closed(TableRegistry::Owner id);
    void offerRelay(TableRegistry::Owner id);
    void sendRelay(TableRegistry::Owner id);
    void relayed(TableRegistry::Owner id, const QStringList& fields);
    void find(TableRegistry::Owner id, const QString& code);
    void askPermit(const TableRegistry::Table& t, const QHostAddress& from, PermitAnswer answer);
    void settle(quint64 ticket, const QString& why);
    void permitted(TableRegistry::Owner id, const QString& ticket, bool letIn);
    void log(const QString& line) const;
    // Milliseconds on the monotonic clock, the same for every lobby process's store.
    qint64 now() const { return clock_.msecsSinceReference() + clock_.elapsed(); }

    Options options_;
    QTcpServer listener_;
    QTimer expiry_;
    QElapsedTimer clock_;
    std::unique_ptr<TableStore> store_;
    std::map<TableRegistry::Owner, Sorting> sorting_;
    std::map<TableRegistry::Owner, Session> sessions_;
    std::map<TableRegistry::Owner, std::unique_ptr<LobbyVisit>> visits_;
    QHash<QHostAddress, int> perAddress_;
    std::unique_ptr<RelayPlace> relay_;
    std::map<quint64, Permit> permits_;
    quint64 nextTicket_ = 1;
    TableRegistry::Owner nextId_ = 1;
};
