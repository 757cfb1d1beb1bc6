/*
 * Wraps a non-blocking TCP socket handle for the owner's event loop. Open resolves portName_ and
 * hostName_ into a list of endpoints and tries them in order through startAttempt and
 * attemptFailed. Each handle gets a SocketNotifier whose events all come back through
 * handleNotification, which sets the connected state, buffers input, flushes queued output and
 * reports through info and the On callbacks. setListen makes a listener, and Accept turns its
 * connections into child TSock objects. Because a callback may delete the socket, code that runs
 * after one checks a QPointer first.
 */
#include "net/tsock.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <array>
#include <utility>

#include "platform/socketcalls.h"
#include "platform/socketnotifier.h"
#include "platform/wsaerrors.h"

using platform::SocketEvent;
using platform::SocketNotifier;

namespace {

// Each Read event takes at most this many bytes, into a stack buffer.
constexpr qsizetype kReceiveArea = 32768;
constexpr int kListenBacklog = 5;
constexpr int kAddressInUse = 10048;  // WSAEADDRINUSE

// Entries are only ever added, so a name keeps the addresses of its first successful lookup for
// the life of the process.
struct CachedHost {
    QString name;
    std::vector<platform::Endpoint> addresses;
};

// Shared by every socket; names compare without regard to letter case.
QVector<CachedHost>& hostCache() {
    static QVector<CachedHost> cache;
    return cache;
}

bool startsWithDigit(const QString& s) {
    return !s.isEmpty() && s.front().isDigit();
}

// The code, followed in parentheses by platform::wsaErrorName's text for it.
QString errorText(int code) {
    return QStringLiteral("Error #%1 (%2)")
        .arg(code)
        .arg(QString::fromLatin1(platform::wsaErrorName(code).data(),
                                 qsizetype(platform::wsaErrorName(code).size())));
}

}  // namespace

const char* socketInfoName(TSocketInfo info) {
    static constexpr std::array kNames = {"Lookup",  "Connect", "Close",  "Listen",
                                          "Receive", "Send",    "Accept", "Error"};
    // Indexes by the enumerator's position, so this list must follow TSocketInfo's order.
    return kNames[static_cast<size_t>(info)];
}

TSock::TSock(QObject* owner) : QObject(owner) {
    attemptTimer_.setSingleShot(true);
    // The timer ends an attempt that ran past its share of the connect timeout, the same way a
    // failed connect is ended.
    connect(&attemptTimer_, &QTimer::timeout, this, [this] { attemptFailed(10060); });
}

// An accepted connection counts as connected at once; Accept registers its notifier afterwards.
TSock::TSock(QObject* owner, int acceptedFd) : TSock(owner) {
    fd_ = acceptedFd;
    connected_ = true;
}

TSock::~TSock() {
    // Close runs only when there is something to close, so a socket that was never opened reports
    // nothing here.
    if (fd_ >= 0 || listen_) Close();
}

void TSock::info(TSocketInfo kind, const QString& text) {
    if (!OnInfo) return;
    // Any exception from the owner's handler comes out as an ESockException; Close swallows it.
    try {
        OnInfo(this, kind, text);
    } catch (...) {
        throw ESockException("Error here");
    }
}

void TSock::setSocketType(TSocketType type) {
    if (listen_) throw ESockException("SocketType - Can't Assign Socket Type While Listening");
    if (connected_) throw ESockException("SocketType - Can't Assign Socket Type While Connected");
    socketType_ = type;
}

void TSock::setHostName(const QString& name) {
    if (connected_ && socketType_ == TSocketType::stStream)
        info(TSocketInfo::siLookup,
             QStringLiteral("Setting HostName While Connected Has No Effect"));
    // The name is stored either way; only a connected stream socket reports that the change has no
    // effect.
    hostName_ = name;
}

void TSock::setPortName(const QString& name) {
    if (connected_ && socketType_ == TSocketType::stStream)
        info(TSocketInfo::siLookup,
             QStringLiteral("Setting PortName While Connected Has No Effect"));
    portName_ = name;
}

std::uint16_t TSock::localPort() const {
    return fd_ >= 0 ? platform::localPort(fd_) : 0;
}

QString TSock::remoteAddress() const {
    // An accepted connection has an empty remotes_, so it gives an empty string.
    if (!connected_ || attempt_ >= remotes_.size()) return {};
    const platform::Endpoint& e = remotes_[attempt_];
    if (e.family == platform::Family::Ipv4)
        return QString::fromStdString(platform::addressToDotted(e.ipv4Address()));
    QHostAddress a(e.bytes.data());
    // A nonzero scope is added as its decimal number.
    if (e.scopeId != 0) a.setScopeId(QString::number(e.scopeId));
    return a.toString();
}

std::uint32_t TSock::HostLookup(const QString& name) {
    // IPv6 entries are skipped, so a name that has only IPv6 addresses throws.
    for (const platform::Endpoint& e : HostAddresses(name))
        if (e.family == platform::Family::Ipv4) return e.ipv4Address();
    throw ESockException("Host Lookup - Could Not Find Host Entry");
}

std::vector<platform::Endpoint> TSock::HostAddresses(const QString& name) {
    info(TSocketInfo::siLookup, QStringLiteral("Lookup Of Host ") + name);
    // A table heard at several addresses: no address or name holds a comma.
    if (name.contains(',')) {
        const QStringList parts = name.split(',');
        if (parts.size() > kMaxHostList)
            throw ESockException("Host Lookup - Could Not Find Host Entry");
        std::vector<platform::Endpoint> all;
        for (const QString& part : parts)
            for (const platform::Endpoint& e : HostAddresses(part))
                all.push_back(e);
        return all;
    }
    QString bare = name;
    if (bare.startsWith('[') && bare.endsWith(']')) bare = bare.mid(1, bare.size() - 2);
    // A colon is never part of a host name or a dotted address, so this goes first:
    // "2001:db8::1" starts with a digit.
    if (bare.contains(':')) {
        auto e = platform::ipv6FromText(bare.toStdString());
        if (!e) throw ESockException("Host Lookup - Could Not Find Host Entry");
        return {*e};
    }
    if (platform::isDottedIpv4(bare.toStdString()))
        return {platform::Endpoint::ipv4(platform::dottedToAddress(bare.toStdString()))};
    // Literal addresses never reach the cache; only names the system resolved are kept.
    for (const CachedHost& h : hostCache())
        if (h.name.compare(bare, Qt::CaseInsensitive) == 0) return h.addresses;
    auto found = platform::lookupHostAddresses(bare.toStdString());
    // A failed lookup is not cached, so the next call asks the system again.
    if (found.empty()) throw ESockException("Host Lookup - Could Not Find Host Entry");
    hostCache().push_back({bare, found});
    return found;
}

std::uint16_t TSock::PortLookup(const QString& name) {
    info(TSocketInfo::siLookup, QStringLiteral("Lookup Of Port ") + name);
    if (startsWithDigit(name)) {
        // The value of the leading digits, as a C conversion reads a number.
        qsizetype end = 0;
        // "8080/x" reads as 8080, and the rest of the text is ignored.
        while (end < name.size() && name[end].isDigit())
            ++end;
        return static_cast<std::uint16_t>(name.left(end).toUInt());
    }
    // Service names resolve for the protocol that matches the socket type.
    const char* protocol = socketType_ == TSocketType::stStream ? "tcp" : "udp";
    auto port = platform::lookupServicePort(name.toStdString(), protocol);
    if (!port) throw ESockException("Port Lookup - Could Not Find Service Entry");
    return *port;
}

void TSock::registerStream(bool connecting) {
    // The notifier is a child of this socket, and every event it raises goes to
    // handleNotification.
    notifier_ = new SocketNotifier(
        fd_, connecting ? SocketNotifier::Mode::Connecting : SocketNotifier::Mode::Connected,
        [this](SocketEvent kind, int error) { handleNotification(kind, error); }, this);
}

void TSock::dropNotifier() {
    delete notifier_;
    notifier_ = nullptr;
}

bool TSock::Open() {
    // With a handle already held nothing is retried, and the current connected state is returned.
    if (fd_ >= 0) return connected_;
    fd_ = platform::openStreamSocket();
    if (fd_ < 0) {
        int code = platform::lastSocketError();
        info(TSocketInfo::siError, errorText(code));
        return false;
    }
    // A lookup that raises leaves the handle, unconnected and unregistered, so a
    // later Open does nothing.
    const std::uint16_t port = PortLookup(portName_);
    remotes_ = HostAddresses(hostName_);
    for (platform::Endpoint& e : remotes_)
        e.port = port;
    attempt_ = 0;
    // The connect finishes later, through the Connect event and OnConnect, so a fresh Open returns
    // connected_ as it stood before that event.
    startAttempt();
    return connected_;
}

void TSock::startAttempt() {
    const platform::Endpoint& to = remotes_[attempt_];
    int error = 0;
    // The handle Open made is replaced when its family differs from the endpoint's; after a failed
    // attempt, fd_ is already -1.
    if (fd_ < 0 || platform::socketFamily(fd_) != to.family) {
        platform::closeSocket(fd_);
        fd_ = platform::openStreamSocket(to.family);
        // A machine without IPv6 fails this attempt; the handle that stays is an
        // IPv4 one, so a later Open still does nothing.
        if (fd_ < 0) {
            error = platform::lastSocketError();
            fd_ = platform::openStreamSocket();
        }
    }
    // Keepalive is applied again to every new handle.
    if (keepAlive_)
        platform::setKeepAlive(fd_, (*keepAlive_)[0], (*keepAlive_)[1], (*keepAlive_)[2]);
    registerStream(true);
    if (error == 0) error = platform::startConnect(fd_, to);
    if (error != 0) {
        // The attempt failed at once; handle it as a failed connection would be.
        dropNotifier();
        // Queued, so Open returns before any event reaches the owner; the Connect path then moves
        // on to the next address.
        QMetaObject::invokeMethod(
            this, [this, error] { handleNotification(SocketEvent::Connect, error); },
            Qt::QueuedConnection);
    } else if (connectTimeoutMs_ > 0 && attempt_ + 1 < remotes_.size()) {
        // The total is split evenly: 9000 ms over 3 addresses gives each of the first two 3000 ms,
        // and the last address gets no timer.
        attemptTimer_.start(connectTimeoutMs_ / int(remotes_.size()));
    }
}

void TSock::attemptFailed(int error) {
    attemptTimer_.stop();
    // Without a handle, once connected, or on the last address, the error is only reported through
    // siError.
    if (fd_ < 0 || connected_ || attempt_ + 1 >= remotes_.size()) {
        info(TSocketInfo::siError, errorText(error));
        return;
    }
    // Another address remains: this failure stays inside the Open.
    dropNotifier();
    platform::closeSocket(fd_);
    fd_ = -1;
    ++attempt_;
    startAttempt();
}

void TSock::setListen(bool on) {
    const bool previous = listen_;
    // A handle used for a connection refuses this, including turning listening off.
    if (fd_ >= 0 && !listen_) throw ESockException("Listen - Socket Already In Use");
    if (socketType_ == TSocketType::stDatagram && on)
        throw ESockException("Listen - Cannot Listen On A Datagram Socket");
    listen_ = on;
    if (!on) {
        Close();
        info(TSocketInfo::siListen, QStringLiteral("Listening Stopped"));
        return;
    }
    if (previous) {
        info(TSocketInfo::siListen, QStringLiteral("Listening Already Running"));
        return;
    }
    const std::uint16_t port = PortLookup(portName_);
    // One listener for IPv6 and IPv4; IPv4 alone on a machine without IPv6.
    fd_ = platform::openStreamSocket(platform::Family::Ipv6);
    bool bound = fd_ >= 0 && platform::bindAnyAddress(fd_, port);
    // A port already in use on the IPv6 handle ends the bind without an IPv4 retry; any other
    // failure retries on an IPv4 handle.
    if (!bound && (fd_ < 0 || platform::lastSocketError() != kAddressInUse)) {
        platform::closeSocket(fd_);
        fd_ = platform::openStreamSocket();
        bound = fd_ >= 0 && platform::bindAnyAddress(fd_, port);
    }
    // A failed bind or listen gives the handle back, so a later attempt can succeed.
    auto fail = [this](const char* text) {
        listen_ = false;
        platform::closeSocket(fd_);
        fd_ = -1;
        throw ESockException(text);
    };
    // fail throws, so nothing after it runs once a step fails.
    if (!bound) fail("Listen - Error Binding Socket");
    if (!platform::startListening(fd_, kListenBacklog)) fail("Listen - Error Starting Listen");
    notifier_ = new SocketNotifier(
        fd_, SocketNotifier::Mode::Listening,
        [this](SocketEvent kind, int error) { handleNotification(kind, error); }, this);
    listen_ = true;
    info(TSocketInfo::siListen, QStringLiteral("Listening Started"));
}

void TSock::handleNotification(SocketEvent kind, int error) {
    QPointer<TSock> self(this);
    // On a Connect event, an error above 10000 ends the attempt through attemptFailed, which may
    // move on to the next address.
    if (error > 10000 && kind == SocketEvent::Connect) {
        attemptFailed(error);
        return;
    }
    if (error > 10000) {
        info(TSocketInfo::siError, errorText(error));
        // A connection reset is also the end of the connection: without this the
        // socket would stay open and its seat taken for good.
        if (kind != SocketEvent::Close || !self) return;
    }
    switch (kind) {
        case SocketEvent::Read: {
            // There is one receive per event. A count of zero or less appends nothing, yet OnRead
            // still fires.
            if (socketType_ == TSocketType::stStream && fd_ >= 0) {
                std::array<char, kReceiveArea> area;
                platform::IoResult r = platform::receiveSome(fd_, area.data(), area.size());
                if (r.count > 0) input_.append(area.data(), r.count);
            }
            info(TSocketInfo::siReceive, QStringLiteral("Non-Blocking Incoming Data"));
            // The count is all the input waiting, not only what this event brought.
            if (self && OnRead) OnRead(this, int(input_.size()));
            break;
        }
        case SocketEvent::Write:
            // Queued output goes out before OnWrite, so the owner sees what is left through
            // pendingOutput.
            if (!output_.isEmpty()) flushOutput();
            if (!self) return;
            info(TSocketInfo::siSend, QStringLiteral("Non-Blocking Outgoing Data"));
            if (self && OnWrite) OnWrite(this);
            break;
        case SocketEvent::Accept:
            // With autoAccept_ set, an Accept event does nothing here.
            if (!autoAccept_ && OnAccept) OnAccept(this);
            break;
        case SocketEvent::Connect:
            attemptTimer_.stop();
            connected_ = true;
            info(TSocketInfo::siConnect, QStringLiteral("Non-Blocking Socket Connected"));
            if (self && OnConnect) OnConnect(this);
            break;
        case SocketEvent::Close:
            // OnDisconnect runs before Close, while the handle and state are still in place. Close
            // is skipped if the handler deleted this socket.
            if (OnDisconnect) OnDisconnect(this);
            if (self) Close();
            break;
    }
}

bool TSock::Accept(TSock*& NewSock) {
    if (!listen_) throw ESockException("Accept - Socket Not In Listening Mode");
    std::string peer;
    int s = platform::acceptConnection(fd_, &peer);
    if (s < 0) {
        info(TSocketInfo::siAccept, QStringLiteral("Could Not Accept Connection"));
        return false;
    }
    peerAddress_ = QString::fromStdString(peer);
    // The new socket is a child of this listener and takes its settings and handlers, except
    // OnConnect and OnAccept.
    auto* sock = new TSock(this, s);
    sock->blocking_ = blocking_;
    sock->blockingTimeout_ = blockingTimeout_;
    sock->OnRead = OnRead;
    sock->OnWrite = OnWrite;
    sock->OnDisconnect = OnDisconnect;
    sock->OnInfo = OnInfo;
    sock->registerStream(false);
    sock->setPortName(portName_);
    // On a connected stream socket, these setters report "no effect" through the copied OnInfo,
    // but the names are still stored.
    sock->setHostName(peerAddress_);
    NewSock = sock;
    info(TSocketInfo::siAccept, QStringLiteral("Created New TSock Structure"));
    return true;
}

int TSock::takeHandle() {
    // Buffers are left as they are and the handle is not closed; -1 comes back when there is no
    // handle.
    dropNotifier();
    connected_ = false;
    return std::exchange(fd_, -1);
}

void TSock::adoptHandle(int fd) {
    fd_ = fd;
    connected_ = true;
    registerStream(false);
}

bool TSock::Send(const QByteArray& text) {
    if (fd_ < 0) throw ESockException("Send - Socket Not Connected");
    if (listen_) throw ESockException("Send - Cannot Send On A Listener Socket");
    // After an overflow, further data is dropped and Send still reports true.
    if (overflowed_) return true;
    output_.append(text);
    if (output_.isEmpty()) return true;
    // The limit counts everything waiting: with a limit of 1000, 900 bytes waiting and 200 more
    // sent, 1100 passes it and the connection closes.
    if (outputLimit_ > 0 && output_.size() > outputLimit_) {
        closeForOverflow();
        return true;
    }
    QPointer<TSock> self(this);
    // The handler may delete this socket, hence the check before flushing.
    info(TSocketInfo::siSend, QStringLiteral("Non-Blocking Outgoing Data"));
    if (self) flushOutput();
    return true;
}

void TSock::flushOutput() {
    if (fd_ < 0) return;
    // Before the connect finishes nothing is sent; the data waits, and write interest is set on
    // the notifier.
    if (connected_) {
        platform::IoResult r = platform::sendSome(fd_, output_.constData(), output_.size());
        if (r.count > 0) output_.remove(0, r.count);
    }
    if (notifier_) notifier_->setWantWrite(!output_.isEmpty());
}

bool TSock::setKeepAlive(int idleS, int intervalS, int probes) {
    // Stored even without a handle, so later attempts apply it.
    keepAlive_ = {idleS, intervalS, probes};
    return fd_ >= 0 && platform::setKeepAlive(fd_, idleS, intervalS, probes);
}

void TSock::closeForOverflow() {
    // Called from inside an owner's send loop: drop the output now and close on the
    // next pass of the event loop, so the owner's handler finishes first.
    overflowed_ = true;
    output_.clear();
    if (notifier_) notifier_->setWantWrite(false);
    QMetaObject::invokeMethod(
        this, [this] { Close(); }, Qt::QueuedConnection);
}

QByteArray TSock::Receive() {
    // Input already buffered can still be read after the handle is closed.
    if (fd_ < 0 && input_.isEmpty()) throw ESockException("Receive - Socket Not Connected");
    if (listen_) throw ESockException("Receive - Cannot Receive On A Listener Socket");
    QByteArray all;
    // The swap empties the buffer, so each byte is handed out once.
    all.swap(input_);
    return all;
}

bool TSock::SendAndClose(const QByteArray& lastWords) {
    if (fd_ >= 0 && connected_ && !listen_ && !overflowed_) {
        output_.append(lastWords);
        flushOutput();
        // The sending side is shut only when everything went out; otherwise Close drops whatever
        // is still waiting.
        if (output_.isEmpty()) platform::finishSending(fd_);
    }
    return Close();
}

bool TSock::Close() {
    attemptTimer_.stop();
    dropNotifier();
    const bool closed = platform::closeSocket(fd_);
    fd_ = -1;
    connected_ = false;
    // Output is discarded but input is kept, so Receive still returns what arrived.
    output_.clear();
    const bool wasListening = listen_;
    listen_ = false;
    // A listener's close is not reported as siClose. A throwing handler is swallowed, so Close,
    // which the destructor also calls, never throws from this report.
    if (!wasListening) {
        try {
            info(TSocketInfo::siClose, QStringLiteral("Socket Closed"));
        } catch (...) {
        }
    }
    return closed;
}
