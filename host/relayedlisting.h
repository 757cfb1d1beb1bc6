#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include "host/relayseating.h"

class LobbyAnnouncer;
class TServer;

// Takes the relay a lobby offers a table it cannot reach: allocates there, lets the
// lobby's check in, announces the relayed address, and lets in each player the
// lobby names before the lobby sends him on. A lost allocation is asked for again
// with the lobby's latest credentials until the relay is back.
class RelayedListing : public QObject {
    Q_OBJECT
  public:
    static constexpr int kFirstRetryMs = 2000;
    static constexpr int kMaxRetryMs = 30 * 1000;  // back within 60 s of the relay's return

    RelayedListing(TServer& server, LobbyAnnouncer& announcer, QObject* parent = nullptr);

  signals:
    // Lines for the hosting player, said through the announcer's own.
    void reported(const QString& line);

  private:
    struct Offer {
        QString host;
        quint16 port = 0;
        QString user, password;
        QHostAddress checkFrom;
    };

    void offered(const Offer& offer);
    void allocate();
    void allocated(const QHostAddress& address, quint16 port);
    void lost(const QString& why);
    void permitAsked(const QString& ticket, const QHostAddress& player);
    void permissionAnswered(const QHostAddress& player, bool granted);

    LobbyAnnouncer& announcer_;
    RelaySeating seating_;
    Offer offer_;
    QHostAddress relayedAddress_;
    quint16 relayedPort_ = 0;
    bool awaitingCheck_ = false;            // the lobby's check is being let in
    QHash<QString, QHostAddress> tickets_;  // the lobby's questions waiting for the relay
    QTimer retry_;
    int retryMs_ = kFirstRetryMs;
    bool saidLost_ = false;  // the player knows; retries stay quiet until it is back
};
