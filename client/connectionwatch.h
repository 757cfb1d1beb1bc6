#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>

#include "client/hostliveness.h"

class Tchat;
class TSock;
enum class TSocketInfo;

// The game connection from the player's side: the attempt to reach the host, which
// gives up after a while and says why, and the end of an established connection,
// which the player always reads about before the window closes.
class ConnectionWatch {
  public:
    static constexpr int kConnectTimeoutMs = 10000;
    // A host that vanished without a close is noticed within 40 s.
    static constexpr int kKeepIdleS = 20, kKeepIntervalS = 5, kKeepProbes = 4;

    explicit ConnectionWatch(Tchat& window);

    // Connects the game socket to its host name and port.
    void open();
    // CMD_goodbye: the host says why it is about to close the connection.
    void goodbye(const QByteArray& data);
    // Ends the game with a notice; only the first reason is shown.
    void end(const QString& text);

    HostLiveness& liveness() { return liveness_; }

    // Shorter waits for tests.
    void setConnectTimeout(int ms) { connectTimer_.setInterval(ms); }
    void setKeepAlive(int idleS, int intervalS, int probes) {
        keepAlive_ = {idleS, intervalS, probes};
    }

  private:
    void sockInfo(TSock* sender, TSocketInfo info, const QString& text);
    void giveUp(const QString& why);
    void notConnected();

    Tchat& w_;
    QTimer connectTimer_;
    bool established_ = false;
    bool ending_ = false;
    QString goodbye_;  // what the host said before it closed, if it did
    HostLiveness liveness_;
    struct {
        int idleS, intervalS, probes;
    } keepAlive_{kKeepIdleS, kKeepIntervalS, kKeepProbes};
};
