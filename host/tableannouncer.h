#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include "net/lanannouncer.h"

class TServer;

// Makes a host's table known on the local network: announces it when it opens,
// again whenever its seats or its state change, and its close when it goes. It
// must go before the host it watches.
class TableAnnouncer : public QObject {
    Q_OBJECT
  public:
    // Changes that come together (a login and its seat) go out as one announcement.
    static constexpr int kSettleMs = 50;

    // A hosting player's table goes by the name in seat 1; a dedicated host's, whose
    // seat 1 is whoever came first, by its machine: "Table on MACHINE".
    enum class Naming { BySeatOne, ByMachine };

    explicit TableAnnouncer(TServer& server, Naming naming = Naming::BySeatOne,
                            QObject* parent = nullptr);
    ~TableAnnouncer() override;

    // After the host listens; false when the discovery port cannot be bound.
    bool start(quint16 discoveryPort = lan::kPort);

  private:
    void check();
    lan::Table table() const;

    TServer& server_;
    LanAnnouncer lan_;
    QTimer settle_;
    lan::Table last_;
    Naming naming_;
    QString machineName_;
};
