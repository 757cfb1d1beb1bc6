#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <vector>

#include "net/turndataconnection.h"
#include "net/turnmessage.h"

class QTcpSocket;

// A TCP allocation on a TURN relay (RFC 5766 with RFC 6062), for a table no router
// forwards: players connect to the relayed address, and each permitted player's
// connection comes to the owner as a plain connected socket handle.
//
// It keeps the allocation and its permissions refreshed, and asks again with a new
// nonce when the relay calls one stale. It does not start over by itself: when the
// allocation is lost (the relay closed, a refresh or the allocation refused, no
// answer), `lost` says why, once, and the relay stops; the owner, which knows
// whether the table still needs it and may need new credentials from the lobby,
// makes a new one. A lost relay may be deleted, even from the slot.
class TurnRelay : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxPermissions = 16;  // players the lobby announced; oldest dropped
    static constexpr int kMaxInProgress = 9 + 4;
    static constexpr int kPermissionRefreshMs = 4 * 60 * 1000;  // they last five minutes
    static constexpr int kAnswerLimitMs = 10 * 1000;
    static constexpr int kMaxStaleNonces = 3;  // per request, in a row

    // `user` and `password` as the relay's owner (the lobby) gave them.
    TurnRelay(const QString& host, quint16 port, const QString& user, const QString& password,
              QObject* parent = nullptr);
    // Gives the allocation back (a refresh to lifetime 0) when it is still held.
    ~TurnRelay() override;

    void start();
    // Lets connections from `peer` through (at any port). Kept and renewed while the
    // allocation lives; asked at once when it exists, else when it is made.
    void permit(const QHostAddress& peer);

    bool isAllocated() const { return allocated_; }
    const turn::Address& relayedAddress() const { return relayed_; }
    int inProgress() const { return int(binding_.size() + awaitingRefresh_.size()); }
    // The allocation's lifetime as the relay granted it, in seconds.
    std::uint32_t lifetime() const { return lifetime_; }
    void setPermissionRefreshMs(int ms) { permissionTimer_.setInterval(ms); }

    // A permitted peer's connection, bound: the taker owns `fd` (a connected,
    // non-blocking stream socket). Unset: the connection is closed.
    std::function<void(int fd, const QHostAddress& peer, quint16 peerPort)> onPeer;

  signals:
    void allocated(const QHostAddress& address, quint16 port);
    void lost(const QString& why);
    // The relay's answer to a permit(): whether `peer` may now connect.
    void permissionAnswered(const QHostAddress& peer, bool granted);
    // Something the host's log may want: a refused peer, a failed bind or permission.
    void reported(const QString& line);

  private:
    enum class Kind { Allocate, Refresh, Permission };
    struct Pending {
        Kind kind;
        QHostAddress peer;  // of a permission
        int staleNonces = 0;
        QDeadlineTimer answerBy;
    };

    void send(Kind kind, const QHostAddress& peer = {}, int staleNonces = 0);
    void received();
    void handle(const turn::Message& m);
    void answered(const Pending& p, const turn::Message& m);
    void allocateAnswered(const Pending& p, const turn::Message& m, int code);
    void connectionAttempt(const turn::Message& m);
    void bind(std::uint32_t connectionId, const turn::Address& peer);
    void refreshPermissions();
    void checkAnswers();
    void fail(const QString& why);
    void dropSocket();
    bool permitted(const QHostAddress& peer) const;

    QString host_;
    quint16 port_;
    QString password_;
    turn::Credentials credentials_;
    QTcpSocket* socket_ = nullptr;
    QByteArray input_;
    bool allocated_ = false;
    bool failed_ = false;
    turn::Address relayed_;
    std::uint32_t lifetime_ = 0;
    std::vector<QHostAddress> permitted_;  // oldest first
    std::map<QByteArray, Pending> pending_;
    std::vector<turn::DataConnection*> binding_;
    // Players' connections waiting for the refresh that makes sure of a fresh nonce.
    std::vector<std::pair<std::uint32_t, turn::Address>> awaitingRefresh_;
    QTimer refreshTimer_, permissionTimer_, answerTimer_;
};
