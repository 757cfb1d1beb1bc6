#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include "net/turnrelay.h"

class TServer;

// Seats the players who reach a table through a TURN relay: keeps one allocation
// and gives each player's bound connection to the host as if its listener had
// accepted it from the player's own address, so the seat rules, the removal bar
// and the browser front treat it like any other.
class RelaySeating : public QObject {
    Q_OBJECT
  public:
    explicit RelaySeating(TServer& server, QObject* parent = nullptr);
    ~RelaySeating() override;

    // A new allocation on the relay the lobby named, with its credentials; any
    // earlier one is given back. Players permitted so far are permitted on it too.
    void start(const QString& host, quint16 port, const QString& user, const QString& password);
    // Gives the allocation back.
    void stop();
    // Lets `player` in (the lobby announces whom); kept across a new start.
    void permit(const QHostAddress& player);
    // The current relay, or null.
    TurnRelay* relay() const { return relay_; }

  signals:
    void allocated(const QHostAddress& address, quint16 port);
    // The allocation is gone; the owner decides whether to ask the lobby again.
    void lost(const QString& why);
    void reported(const QString& line);
    void permissionAnswered(const QHostAddress& player, bool granted);

  private:
    void seat(int fd, const QHostAddress& peer);

    TServer& server_;
    QPointer<TurnRelay> relay_;
    std::vector<QHostAddress> permitted_;  // at most TurnRelay::kMaxPermissions, oldest first
};
