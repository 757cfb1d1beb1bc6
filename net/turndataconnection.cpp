/*
 * Runs one bind exchange on a socket of its own, then lets go of the socket. start begins a
 * connect, and the write notifier reports when it ends. writable checks the result, turns reading
 * on, queues the signed ConnectionBind and drains output_. readable gathers the answer frame by
 * frame and settles it. finish is the single exit for success, refusal, I/O errors and the limit_
 * timeout: it stops the timer, drops both notifiers, and hands fd_ on or closes it.
 */
#include "net/turndataconnection.h"

#include <QSocketNotifier>
#include <QtEndian>

#include "platform/socketcalls.h"
#include "platform/wsaerrors.h"

namespace turn {

namespace {

// Addresses that toIPv4Address accepts go in big-endian order; any other address is copied as its
// 16 raw IPv6 bytes.
platform::Endpoint endpoint(const Address& a) {
    bool isV4 = false;
    const std::uint32_t v4 = a.host.toIPv4Address(&isV4);
    if (isV4) return platform::Endpoint::ipv4(qToBigEndian(v4), a.port);
    platform::Endpoint e;
    e.family = platform::Family::Ipv6;
    const Q_IPV6ADDR ip = a.host.toIPv6Address();
    for (int i = 0; i < 16; ++i)
        e.bytes[i] = ip[i];
    e.port = a.port;
    return e;
}

QString errorText(int code) {
    return QString::fromLatin1(platform::wsaErrorName(code).data(),
                               qsizetype(platform::wsaErrorName(code).size()));
}

}  // namespace

DataConnection::DataConnection(const Address& relay, std::uint32_t connectionId,
                               const Address& peer, const Credentials& credentials, QObject* parent)
    : QObject(parent),
      relay_(relay),
      connectionId_(connectionId),
      peer_(peer),
      credentials_(credentials) {
    // Single-shot: it bounds the whole exchange from the connect attempt to the answer, and finish
    // stops it.
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this,
            [this] { finish("the relay did not answer the bind"); });
}

DataConnection::~DataConnection() {
    closeHandle();
}

void DataConnection::start() {
    const platform::Endpoint remote = endpoint(relay_);
    fd_ = platform::openStreamSocket(remote.family);
    if (fd_ < 0) return finish("no socket: " + errorText(platform::lastSocketError()));
    if (const int error = platform::startConnect(fd_, remote))
        return finish("cannot reach the relay: " + errorText(error));
    // The limit starts only once a connect is under way; the early returns above fail at once
    // instead.
    limit_.start(kBindLimitMs);
    readNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &DataConnection::readable);
    // Reading waits for a finished connect; the write notifier stays on, because its firing is
    // what reports that the connect ended.
    readNotifier_->setEnabled(false);
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &DataConnection::writable);
}

void DataConnection::sendBind() {
    Builder b(kConnectionBind, Class::Request);
    // Kept so the answer can be matched: any message with another id is ignored.
    requestId_ = b.id();
    b.addNumber(kConnectionId, connectionId_)
        .addText(kUsername, credentials_.user)
        .addText(kRealm, credentials_.realm)
        .add(kNonce, credentials_.nonce);
    output_ += b.build(credentials_.key);
    writeNotifier_->setEnabled(true);
}

void DataConnection::writable() {
    if (connecting_) {
        // A connect that has ended may still have failed; the socket's pending error tells which.
        if (const int error = platform::pendingSocketError(fd_))
            return finish("cannot reach the relay: " + errorText(error));
        connecting_ = false;
        readNotifier_->setEnabled(true);
        // sendBind fills output_, so the loop below starts sending it in this same call.
        sendBind();
    }
    // Level-triggered: on only while output waits.
    while (!output_.isEmpty()) {
        const platform::IoResult r = platform::sendSome(fd_, output_.constData(), output_.size());
        // A partial send leaves the rest in output_ and the notifier on, so the next writable
        // resumes from there.
        if (r.wouldBlock()) return;
        if (r.count < 0) return finish("the relay's connection failed: " + errorText(r.error));
        output_.remove(0, r.count);
    }
    writeNotifier_->setEnabled(false);
}

void DataConnection::readable() {
    // Only as much as the answer takes: what follows is the peer's.
    const int known = frameLength(input_);
    // Example: empty input gives known 0 and want 4; once those 4 bytes show a body length of 80,
    // known is 100 and want is 96.
    const qsizetype want = known > 0 ? known - input_.size() : 4 - input_.size();
    if (known < 0) return finish("the relay sent something that is not a TURN message");
    char buffer[kMaxMessage];
    const platform::IoResult r = platform::receiveSome(fd_, buffer, size_t(want));
    if (r.wouldBlock()) return;
    if (r.count == 0) return finish("the relay closed the connection before the bind");
    if (r.count < 0) return finish("the relay's connection failed: " + errorText(r.error));
    input_.append(buffer, r.count);
    const int length = frameLength(input_);
    if (length < 0) return finish("the relay sent something that is not a TURN message");
    // Still short: the next readable asks only for the remainder.
    if (length == 0 || input_.size() < length) return;

    QString why;
    const auto m = read(input_, credentials_.key, &why);
    input_.clear();
    if (!m) return finish("unreadable answer to the bind: " + why);
    if (m->id != requestId_ || m->method != kConnectionBind) return;  // not ours: ignored
    if (m->cls == Class::Success) {
        if (!m->authenticated) return finish("the bind's answer was not signed by the relay");
        return finish({});
    }
    if (m->cls != Class::Error) return;
    // An error code that cannot be read shows as 0.
    const int code = m->errorCode().value_or(0);
    finish(QString("the relay refused the bind (%1 %2)").arg(code).arg(m->errorReason()));
}

void DataConnection::finish(const QString& failure) {
    limit_.stop();
    readNotifier_.reset();
    writeNotifier_.reset();
    if (failure.isEmpty()) {
        // fd_ becomes -1 first, so neither closeHandle nor the destructor closes a handle that now
        // belongs to the taker.
        const int fd = std::exchange(fd_, -1);
        if (onBound) {
            onBound(fd);
        } else {
            platform::closeSocket(fd);
        }
        return;
    }
    // The socket is closed before onFailed, since the owner may delete this object from within
    // that callback.
    closeHandle();
    if (onFailed) onFailed(failure);
}

void DataConnection::closeHandle() {
    readNotifier_.reset();
    writeNotifier_.reset();
    if (fd_ >= 0) platform::closeSocket(std::exchange(fd_, -1));
}

}  // namespace turn
