#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "host/relayedlisting.h"
#include "net/lobbyannouncer.h"

class PortForward;
class TServer;

// Lists a host's table in an internet lobby: the announcer follows the table's
// seats and game, and announces the port friends should use, the router's outside
// port once the router has forwarded one, else the host's own. It must go before
// the host it watches.
class LobbyListing : public QObject {
    Q_OBJECT
  public:
    // However slow the router, the table is announced within this.
    static constexpr int kRouterWaitMs = 10 * 1000;

    // `forward` may be null (no router asked); it must outlive the listing.
    LobbyListing(TServer& server, PortForward* forward, const QString& lobbyHost, quint16 lobbyPort,
                 bool isPublic, const QString& name, QObject* parent = nullptr);
    ~LobbyListing() override;

    // After the host listens.
    void start();
    // Its relay offers and players' permits (relayOffered, permitAsked) go to whoever
    // takes the lobby's relay for the table, who answers through it as well.
    LobbyAnnouncer& announcer() { return announcer_; }

    // "Table on MACHINE": how a dedicated host's table is named by default.
    static QString machineTableName();

  private:
    quint16 port() const;
    LobbyAnnouncer::Table table() const;
    void announce();

    TServer& server_;
    PortForward* forward_;
    LobbyAnnouncer announcer_;
    RelayedListing relayed_{server_, announcer_};  // when the lobby offers its relay
    std::function<void()> chained_;                // who watched the table before us
    QTimer routerWait_;
    bool started_ = false;
};
