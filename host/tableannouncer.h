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

    explicit TableAnnouncer(TServer& server, QObject* parent = nullptr);
    ~TableAnnouncer() override;

    // After the host listens; false when the discovery port cannot be bound.
    bool start(quint16 discoveryPort = lan::kPort);

    // What the table tells: seat 1's name, else `fallbackName`.
    static lan::Table tableOf(const TServer& server, const QString& fallbackName);

  private:
    void check();

    TServer& server_;
    LanAnnouncer lan_;
    QTimer settle_;
    lan::Table last_;
    QString fallbackName_;
};
