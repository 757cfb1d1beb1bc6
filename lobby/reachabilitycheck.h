#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

// Whether a table answers at its address: a plain game connection that must bring
// the host's greeting within the time allowed, then closes.
class ReachabilityCheck {
  public:
    static constexpr int kTimeoutMs = 3000;
    static constexpr char kGreeting[] = "CMD_sendlogininfo+";

    // Starts at once; `done` is called once, on a later pass of the event loop, and
    // may destroy the check.
    ReachabilityCheck(const QHostAddress& address, quint16 port,
                      std::function<void(bool reachable)> done, int timeoutMs = kTimeoutMs);

  private:
    void read();
    void finish(bool reachable);

    QTcpSocket socket_;
    QTimer timer_;
    QByteArray received_;
    std::function<void(bool)> done_;
    bool finished_ = false;
};
