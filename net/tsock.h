#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/socketcalls.h"

namespace platform {
class SocketNotifier;
enum class SocketEvent;
}  // namespace platform

// The error every TSock operation raises; it carries one fixed message text.
class ESockException : public std::runtime_error {
  public:
    explicit ESockException(const char* text) : std::runtime_error(text) {}
};

enum class TSocketType { stStream, stDatagram };
enum class TLineBreak { lbCRLF, lbCR, lbLF, lbSmart };
enum class TSocketInfo {
    siLookup,
    siConnect,
    siClose,
    siListen,
    siReceive,
    siSend,
    siAccept,
    siError
};

// "Lookup", "Connect", ... "Error".
const char* socketInfoName(TSocketInfo info);

class TSock;
using TNotifyEvent = std::function<void(TSock* Sender)>;
using TNotifyReadEvent = std::function<void(TSock* Sender, int Count)>;
using TNotifyInfoEvent =
    std::function<void(TSock* Sender, TSocketInfo SocketInfo, const QString& Msg)>;

// The line socket behind every connection of the program: a non-blocking TCP
// socket whose results reach its owner as events on the user-interface thread.
// Input and output are raw bytes; the protocol's framing is the owner's business.
class TSock : public QObject {
    Q_OBJECT
  public:
    explicit TSock(QObject* owner = nullptr);
    // Closes the socket first when it is listening or connected, with Close's reports.
    ~TSock() override;

    // Settings.
    TSocketType SocketType() const { return socketType_; }
    void setSocketType(TSocketType type);
    const QString& HostName() const { return hostName_; }
    void setHostName(const QString& name);
    const QString& PortName() const { return portName_; }
    void setPortName(const QString& name);
    bool Blocking() const { return blocking_; }
    void setBlocking(bool on) { blocking_ = on; }
    bool AutoAccept() const { return autoAccept_; }
    void setAutoAccept(bool on) { autoAccept_ = on; }
    bool Listen() const { return listen_; }
    void setListen(bool on);
    TLineBreak LineBreak() const { return lineBreak_; }
    void setLineBreak(TLineBreak lb) { lineBreak_ = lb; }
    int BlockingTimeout() const { return blockingTimeout_; }
    void setBlockingTimeout(int ms) { blockingTimeout_ = ms; }
    int Tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // State.
    bool Connected() const { return connected_; }
    bool hasHandle() const { return fd_ >= 0; }
    // The local port of a listener or connection (a listener on port "0" gets any free one).
    std::uint16_t localPort() const;
    // The address of the last connection accepted on this listener: dotted for IPv4,
    // IPv6 as written by the system.
    const QString& peerAddress() const { return peerAddress_; }
    // The address an Open reached, of the several a name or list may give: dotted
    // for IPv4, IPv6 as QHostAddress writes it; empty while not connected.
    QString remoteAddress() const;
    qsizetype pendingOutput() const { return output_.size(); }

    // Output limit in bytes; 0 (the default) means none. A connection whose waiting
    // output would pass it is closed, so a peer that never reads cannot exhaust memory.
    void setOutputLimit(qsizetype bytes) { outputLimit_ = bytes; }
    // Whether the connection was closed, or is closing, for passing that limit.
    bool overflowed() const { return overflowed_; }
    // Switches on keepalive probes (see platform::setKeepAlive); false if refused.
    // Kept for every further attempt of a name with several addresses.
    bool setKeepAlive(int idleS, int intervalS, int probes);
    // The time the attempts of one Open share among a name's addresses: each but the
    // last gives way to the next after its share. 0 (the default): each attempt
    // waits for the system's answer.
    void setConnectTimeout(int ms) { connectTimeoutMs_ = ms; }

    bool Open();
    bool Close();
    // Sends a last message and closes so that the peer still reads it; a peer whose
    // output is backed up gets the close alone.
    bool SendAndClose(const QByteArray& lastWords);
    bool Send(const QByteArray& text);
    QByteArray Receive();
    bool Accept(TSock*& NewSock);
    // Hands an accepted connection's handle to another owner for a while (to look at
    // its first bytes, or for good): no events, no reports, nothing closed.
    int takeHandle();
    // Takes a connected handle back (or over) as an accepted connection.
    void adoptHandle(int fd);

    // The first IPv4 address of a name (dotted, or looked up).
    std::uint32_t HostLookup(const QString& name);
    // Every address Open tries, in order: an IPv6 address written plain or in
    // brackets, a dotted IPv4 address, or each address of a host name; or of each
    // of up to kMaxHostList of these, separated by commas.
    static constexpr int kMaxHostList = 8;
    std::vector<platform::Endpoint> HostAddresses(const QString& name);
    std::uint16_t PortLookup(const QString& name);

    // Events; an unset event is not called.
    TNotifyEvent OnConnect;
    TNotifyEvent OnDisconnect;
    TNotifyInfoEvent OnInfo;
    TNotifyReadEvent OnRead;
    TNotifyEvent OnWrite;
    TNotifyEvent OnAccept;

  private:
    TSock(QObject* owner, int acceptedFd);
    void handleNotification(platform::SocketEvent kind, int error);
    void registerStream(bool connecting);
    void dropNotifier();
    void info(TSocketInfo kind, const QString& text);
    void flushOutput();
    void closeForOverflow();
    void startAttempt();
    void attemptFailed(int error);

    int fd_ = -1;
    platform::SocketNotifier* notifier_ = nullptr;
    TSocketType socketType_ = TSocketType::stStream;
    QString hostName_;
    QString portName_;
    bool blocking_ = false;
    bool autoAccept_ = false;
    bool listen_ = false;
    TLineBreak lineBreak_ = TLineBreak::lbSmart;
    int blockingTimeout_ = 0;
    int tag_ = 0;
    bool connected_ = false;
    QByteArray input_;
    QByteArray output_;
    qsizetype outputLimit_ = 0;
    bool overflowed_ = false;
    std::vector<platform::Endpoint> remotes_;  // what Open tries, in order
    size_t attempt_ = 0;                       // the one being tried
    QTimer attemptTimer_;
    int connectTimeoutMs_ = 0;
    std::optional<std::array<int, 3>> keepAlive_;
    QString peerAddress_;
};
