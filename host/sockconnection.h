#pragma once

#include "host/connection.h"

class TSock;

// A game client's connection: the line socket the listener accepted.
class SockConnection : public Connection {
  public:
    // Takes the socket over (it becomes a child of this connection).
    SockConnection(TSock* sock, const QString& peerAddress, QObject* parent = nullptr);
    ~SockConnection() override;

    void send(const QByteArray& bytes) override;
    void sendAndClose(const QByteArray& lastWords) override;
    void close() override;
    bool isOpen() const override;
    bool overflowed() const override;
    void setOutputLimit(qsizetype bytes) override;
    void setKeepAlive(int idleS, int intervalS, int probes) override;

  private:
    TSock* sock_;
    bool closed_ = false;
};
