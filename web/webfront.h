#pragma once

#include <QObject>

class TServer;

// Lets browsers sit at a host's table on its own game port: each new connection is
// sorted by its first bytes into a game connection (greeted as always) or a web
// one, which gets the web client's files over HTTP or, at /play, a WebSocket that
// carries the game's messages into the host like any other seat.
class WebFront : public QObject {
    Q_OBJECT
  public:
    explicit WebFront(TServer& server, QObject* parent = nullptr);
    ~WebFront() override;

  private:
    TServer& server_;
};
