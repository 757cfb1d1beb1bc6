#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

// One connection the host seats: a game client's socket or a browser's WebSocket.
// The host speaks the game's wire bytes to both: it sends whole messages (each
// ending in 0xFF) and frames what arrives itself, so the seat rules, limits and
// queue never know which kind a seat holds.
class Connection : public QObject {
  public:
    explicit Connection(QString peerAddress, QObject* parent = nullptr)
        : QObject(parent), peerAddress_(std::move(peerAddress)) {}

    // Queues bytes for the peer. A peer whose unsent output passes `limit` (set
    // by the host) is closed, so one that never reads cannot exhaust memory.
    virtual void send(const QByteArray& bytes) = 0;
    // Sends last words and closes so that the peer still reads them.
    virtual void sendAndClose(const QByteArray& lastWords) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Whether the connection was closed for passing the output limit.
    virtual bool overflowed() const = 0;
    virtual void setOutputLimit(qsizetype bytes) = 0;
    // Probes for a peer that vanished without a close; only sockets have them.
    virtual void setKeepAlive(int, int, int) {}

    // Dotted IPv4, or IPv6 as the system writes it.
    const QString& peerAddress() const { return peerAddress_; }
    int seat = 0;

    // Bytes as they arrived, to be framed by the host.
    std::function<void(Connection*, const QByteArray&)> onReceived;
    // Once, when the connection has closed, from either end; it may be deleted later.
    std::function<void(Connection*)> onClosed;
    // A failure short of the close that follows it.
    std::function<void(Connection*, const QString&)> onError;

  private:
    QString peerAddress_;
};
