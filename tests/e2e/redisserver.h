#pragma once

#include <QByteArray>
#include <QProcess>

// Debian's redis-server as a child process on 127.0.0.1, keeping nothing on disk,
// for the lobby processes of a test to share.
class RedisServer {
  public:
    static constexpr quint16 kPort = 6379;

    ~RedisServer() { stop(); }
    // Starts it and waits until it takes connections.
    bool start();
    void stop();

  private:
    QProcess process_;
    QByteArray out_;
};
