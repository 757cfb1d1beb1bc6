#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>

#include "net/framer.h"
#include "net/pacedqueue.h"

// One peer of the lobby (a host or a player) with the bounds that keep a hostile or
// silent one from holding memory: short messages, few waiting, little unsent
// output, and a close after a long silence.
class LobbyConnection {
  public:
    static constexpr int kMaxWaiting = 20;
    static constexpr qint64 kMaxUnsent = 256 * 1024;
    static constexpr int kIdleMs = 90 * 1000;
    // How long a refusal may take to leave before the connection is cut anyway.
    static constexpr int kLingerMs = 5000;

    // Takes the connected socket over.
    LobbyConnection(std::unique_ptr<QTcpSocket> socket, int idleMs = kIdleMs);
    ~LobbyConnection();

    // Each received message, one per pass of the event loop, never after a close.
    std::function<void(const QByteArray& message)> onMessage;
    // Once the connection has closed, for whatever reason; on a later pass of the
    // event loop, so the owner may delete the connection there.
    std::function<void()> onClosed;

    // The peer's address, an IPv4 one dotted.
    QHostAddress address() const { return address_; }
    bool isOpen() const { return !closing_; }

    void send(const QByteArray& bytes);
    // Sends LOBBY_refused with `text` and closes once it has left.
    void refuse(const QString& text);
    void close();

  private:
    void read();
    void finish();

    std::unique_ptr<QTcpSocket> socket_;
    QHostAddress address_;
    MessageFramer framer_;
    PacedQueue<QByteArray> waiting_;
    QTimer idle_;
    bool closing_ = false;
    bool finished_ = false;
};
