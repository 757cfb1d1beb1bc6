/*
 * Keeps one TCP control connection to a TURN relay and the allocation on it. After connecting it
 * sends an unsigned Allocate, derives the key from the 401 challenge and retries signed. Once
 * allocated, a single-shot timer refreshes at half the lifetime and a repeating one renews
 * permissions. Every request is recorded in pending_ under its transaction id with a deadline that
 * answerTimer_ checks each second. An incoming ConnectionAttempt from a permitted peer first
 * triggers a Refresh, and then a DataConnection whose bound handle goes to onPeer. Any fatal
 * condition goes through fail, which is final and emits lost.
 */
#include "net/turnrelay.h"

#include <QPointer>
#include <QTcpSocket>
#include <algorithm>

#include "platform/socketcalls.h"

using namespace turn;

namespace {

// An IPv4 peer may come written as IPv4-mapped IPv6; compared in one form.
QHostAddress plain(const QHostAddress& a) {
    bool isV4 = false;
    const quint32 v4 = a.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : a;
}

// Example: "438 Stale Nonce", or just "438" when the relay gave no reason.
QString codeText(int code, const Message& m) {
    const QString reason = m.errorReason();
    return reason.isEmpty() ? QString::number(code) : QString("%1 %2").arg(code).arg(reason);
}

}  // namespace

TurnRelay::TurnRelay(const QString& host, quint16 port, const QString& user,
                     const QString& password, QObject* parent)
    : QObject(parent), host_(host), port_(port), password_(password) {
    // Realm, nonce and key stay empty until the relay's 401; send treats an empty key as "send
    // unsigned".
    credentials_.user = user;
    refreshTimer_.setSingleShot(true);
    // Single-shot: each Allocate or Refresh answer restarts it with the new lifetime.
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { send(Kind::Refresh); });
    permissionTimer_.setInterval(kPermissionRefreshMs);
    connect(&permissionTimer_, &QTimer::timeout, this, &TurnRelay::refreshPermissions);
    // Polls pending_ deadlines once a second; it runs only while requests are pending.
    answerTimer_.setInterval(1000);
    connect(&answerTimer_, &QTimer::timeout, this, &TurnRelay::checkAnswers);
}

TurnRelay::~TurnRelay() {
    // The list is emptied before the deletes, and each DataConnection's destructor closes its
    // socket.
    for (DataConnection* d : std::exchange(binding_, {}))
        delete d;
    if (socket_ && allocated_ && socket_->state() == QAbstractSocket::ConnectedState) {
        // A Refresh with LIFETIME 0 ends the allocation. It is not put in pending_, since no
        // answer will be awaited.
        socket_->write(Builder(kRefresh, Class::Request)
                           .addNumber(kLifetime, 0)
                           .addText(kUsername, credentials_.user)
                           .addText(kRealm, credentials_.realm)
                           .add(kNonce, credentials_.nonce)
                           .build(credentials_.key));
        socket_->flush();
        // The goodbye goes out before the close; unread answers would reset it.
        platform::finishSending(int(socket_->socketDescriptor()));
    }
    dropSocket();
}

void TurnRelay::start() {
    // A relay that has failed never starts again; failed_ is never cleared.
    if (socket_ || failed_) return;
    socket_ = new QTcpSocket(this);
    // A relay gone without a word is noticed; the refreshes alone would notice too.
    socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    connect(socket_, &QTcpSocket::connected, this, [this] {
        // The placeholder has the Allocate's kind and null peer, so send would take it for an
        // Allocate already asked and return.
        pending_.erase(QByteArray());
        send(Kind::Allocate);
    });
    connect(socket_, &QTcpSocket::readyRead, this, &TurnRelay::received);
    connect(socket_, &QTcpSocket::disconnected, this,
            [this] { fail("the relay closed the connection"); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            return fail("the relay closed the connection");
        // The socket state tells a lost connection from one never made.
        fail(socket_->state() == QAbstractSocket::ConnectedState
                 ? "the connection to the relay failed: " + socket_->errorString()
                 : "cannot reach the relay: " + socket_->errorString());
    });
    // The connect attempt itself is bounded like any request.
    pending_[QByteArray()] = {Kind::Allocate, {}, 0, QDeadlineTimer(kAnswerLimitMs)};
    answerTimer_.start();
    socket_->connectToHost(host_, port_);
}

void TurnRelay::permit(const QHostAddress& peer) {
    const QHostAddress p = plain(peer);
    if (p.isNull() || failed_) return;
    const auto known = std::find(permitted_.begin(), permitted_.end(), p);
    // Moved to the end, so the front always holds the least recently permitted peer, which is the
    // one dropped once kMaxPermissions is reached.
    if (known != permitted_.end()) permitted_.erase(known);
    if (int(permitted_.size()) >= kMaxPermissions) permitted_.erase(permitted_.begin());
    permitted_.push_back(p);
    // Before allocation the peer is only recorded; allocateAnswered sends permissions for all of
    // them.
    if (allocated_) send(Kind::Permission, p);
}

bool TurnRelay::permitted(const QHostAddress& peer) const {
    return std::find(permitted_.begin(), permitted_.end(), plain(peer)) != permitted_.end();
}

void TurnRelay::send(Kind kind, const QHostAddress& peer, int staleNonces) {
    if (!socket_ || failed_) return;
    for (const auto& [id, p] : pending_)
        if (p.kind == kind && p.peer == peer) return;  // asked already; one at a time
    const std::uint16_t method = kind == Kind::Allocate  ? kAllocate
                                 : kind == Kind::Refresh ? kRefresh
                                                         : kCreatePermission;
    Builder b(method, Class::Request);
    if (kind == Kind::Allocate)
        b.add(kRequestedTransport, char(kTransportTcp) + QByteArray(3, '\0'));
    // No LIFETIME asked: the relay's default within its owner's maximum suits us (coturn
    // would raise a shorter one to ten minutes anyway).
    if (kind == Kind::Permission) b.addAddress(kXorPeerAddress, {peer, 0});
    // The first Allocate goes unsigned: the relay's refusal names realm and nonce.
    if (!credentials_.key.isEmpty())
        b.addText(kUsername, credentials_.user)
            .addText(kRealm, credentials_.realm)
            .add(kNonce, credentials_.nonce);
    // Keyed by the id the builder made, which is what handle looks up when the answer arrives.
    pending_[b.id()] = {kind, peer, staleNonces, QDeadlineTimer(kAnswerLimitMs)};
    answerTimer_.start();
    socket_->write(b.build(credentials_.key));
}

void TurnRelay::received() {
    // A message may end the allocation, and the owner delete us from `lost`.
    const QPointer<TurnRelay> self(this);
    while (self && socket_ && socket_->bytesAvailable() > 0) {
        const int length = frameLength(input_);
        if (length < 0) return fail("the relay sent something that is not a TURN message");
        // Never more than the message being read: the buffer stays within kMaxMessage.
        const qsizetype want = length > 0 ? length - input_.size() : 4 - input_.size();
        // The socket may give fewer bytes than asked; the loop comes back for the rest while bytes
        // remain.
        input_ += socket_->read(want);
        const int whole = frameLength(input_);
        if (whole < 0) return fail("the relay sent something that is not a TURN message");
        if (whole == 0 || input_.size() < whole) continue;
        // input_ is reset before the message is handled, so the next frame starts empty.
        const QByteArray bytes = std::exchange(input_, {});
        QString why;
        const auto m = read(bytes, credentials_.key, &why);
        if (!m) return fail("the relay sent a message we cannot read: " + why);
        handle(*m);
    }
}

void TurnRelay::handle(const Message& m) {
    // Requests and indications of this method go to connectionAttempt; no response is sent back.
    if (m.method == kConnectionAttempt && m.cls != Class::Success && m.cls != Class::Error)
        return connectionAttempt(m);
    if (m.cls != Class::Success && m.cls != Class::Error) return;
    const auto it = pending_.find(m.id);
    if (it == pending_.end()) return;  // an answer to nothing we asked: ignored
    // Copied and erased before answered, because a retry with the same kind and peer would
    // otherwise be dropped by send's duplicate check.
    const Pending p = it->second;
    pending_.erase(it);
    if (pending_.empty()) answerTimer_.stop();
    answered(p, m);
}

void TurnRelay::answered(const Pending& p, const Message& m) {
    // 0 for success, or for an error code that cannot be read.
    const int code = m.cls == Class::Error ? m.errorCode().value_or(0) : 0;
    // A signed request gets a signed answer, or the answer is not the relay's.
    if (!credentials_.key.isEmpty() && m.cls == Class::Success && !m.authenticated)
        return fail("the relay's answer was not signed with our credentials");
    if (code == 438) {
        const QByteArray* nonce = m.find(kNonce);
        // The retry count travels with each re-send, so one request tolerates at most
        // kMaxStaleNonces stale nonces.
        if (!nonce || p.staleNonces >= kMaxStaleNonces)
            return fail("the relay keeps refusing our nonce (438 Stale Nonce)");
        credentials_.nonce = nonce->left(kMaxTextValue);
        return send(p.kind, p.peer, p.staleNonces + 1);
    }
    if (m.cls == Class::Success && !m.unknownRequired.empty())
        return fail("the relay answered with attributes we do not understand");
    switch (p.kind) {
        case Kind::Allocate:
            return allocateAnswered(p, m, code);
        case Kind::Refresh:
            if (m.cls == Class::Error)
                return fail("the relay refused to keep the allocation (" + codeText(code, m) + ")");
            // A success without LIFETIME keeps the previous value.
            lifetime_ = m.number(kLifetime).value_or(lifetime_);
            if (lifetime_ == 0) return fail("the relay ended the allocation");
            // Half the lifetime, clamped to 1–3600 s; example: 600 gives 300000 ms, and 86400 is
            // held at 3600, giving 1800000 ms.
            refreshTimer_.start(int(std::clamp<std::uint32_t>(lifetime_, 1, 3600) * 500));
            // Binds wait for this success, so they carry the nonce it confirmed; a refused Refresh
            // fails instead, and fail clears them.
            for (const auto& [id, peer] : std::exchange(awaitingRefresh_, {}))
                bind(id, peer);
            return;
        case Kind::Permission:
            if (m.cls == Class::Error) {
                // Forgotten, so later attempts from this host are refused and it is no longer
                // renewed.
                permitted_.erase(std::remove(permitted_.begin(), permitted_.end(), p.peer),
                                 permitted_.end());
                emit reported(QString("The relay would not let %1 in (%2).")
                                  .arg(p.peer.toString(), codeText(code, m)));
            }
            emit permissionAnswered(p.peer, m.cls == Class::Success);
            return;
    }
}

void TurnRelay::allocateAnswered(const Pending& p, const Message& m, int code) {
    // The first 401, while still unsigned, is the challenge; a 401 after signing means the
    // credentials are wrong.
    if (code == 401 && credentials_.key.isEmpty()) {
        const auto realm = m.text(kRealm);
        const QByteArray* nonce = m.find(kNonce);
        if (!realm || !nonce) return fail("the relay asked for credentials without a realm");
        credentials_.realm = *realm;
        credentials_.nonce = nonce->left(kMaxTextValue);
        credentials_.key = longTermKey(credentials_.user, credentials_.realm, password_);
        // Sent with the key now set, so the request is signed and the answer must be
        // authenticated.
        return send(Kind::Allocate, {}, p.staleNonces);
    }
    if (code == 401)
        return fail("the relay refused our user name and password (" + codeText(code, m) +
                    "); they may have expired");
    if (m.cls == Class::Error)
        return fail("the relay refused the allocation (" + codeText(code, m) + ")");
    const auto relayed = m.address(kXorRelayedAddress);
    const auto lifetime = m.number(kLifetime);
    if (!relayed || !lifetime || *lifetime == 0)
        return fail("the relay's allocation came without an address or lifetime");
    relayed_ = *relayed;
    lifetime_ = *lifetime;
    allocated_ = true;
    refreshTimer_.start(int(std::clamp<std::uint32_t>(lifetime_, 1, 3600) * 500));
    permissionTimer_.start();
    // Sends permissions for the peers recorded before the allocation existed.
    refreshPermissions();
    emit allocated(relayed_.host, relayed_.port);
}

void TurnRelay::refreshPermissions() {
    // Iterates a copy, so changes to permitted_ during the sends cannot disturb the loop.
    for (const QHostAddress& peer : std::vector<QHostAddress>(permitted_))
        send(Kind::Permission, peer);
}

void TurnRelay::connectionAttempt(const Message& m) {
    const auto id = m.number(kConnectionId);
    const auto peer = m.address(kXorPeerAddress);
    // Attempts before allocation, or without an id or address, are dropped silently.
    if (!allocated_ || !id || !peer) return;
    if (!permitted(peer->host)) {
        emit reported("The relay offered a connection from " + peer->host.toString() +
                      ", which the lobby did not announce; refused.");
        return;
    }
    if (inProgress() >= kMaxInProgress) {
        emit reported("Too many connections through the relay at once; " + peer->host.toString() +
                      " refused.");
        return;
    }
    // coturn drops a bind that carries a stale nonce, and the player's connection
    // with it: a refresh first makes sure of a fresh one (a 438 brings it).
    awaitingRefresh_.emplace_back(*id, *peer);
    // If a Refresh is already pending, send returns early and this bind waits for that Refresh's
    // answer.
    send(Kind::Refresh);
}

void TurnRelay::bind(std::uint32_t connectionId, const Address& peer) {
    // The bind goes to the address the control socket actually reached, not to host_, which may be
    // a name.
    auto* d = new DataConnection({socket_->peerAddress(), socket_->peerPort()}, connectionId, peer,
                                 credentials_, this);
    binding_.push_back(d);
    // Called from within d's own callback, so d is deleted later, not at once.
    auto done = [this, d] {
        binding_.erase(std::remove(binding_.begin(), binding_.end(), d), binding_.end());
        d->setParent(nullptr);
        d->deleteLater();
    };
    d->onBound = [this, d, done](int fd) {
        // Copied first, since done schedules d for deletion.
        const Address from = d->peer();
        done();
        if (onPeer) {
            onPeer(fd, from.host, from.port);
        } else {
            // Without onPeer, the handed-over handle is closed here.
            platform::closeSocket(fd);
        }
    };
    d->onFailed = [this, d, done](const QString& why) {
        const Address from = d->peer();
        done();
        emit reported("A connection from " + from.host.toString() +
                      " through the relay failed: " + why + ".");
    };
    d->start();
}

void TurnRelay::checkAnswers() {
    // The first expired deadline fails the relay; the empty id is the placeholder for the connect.
    for (const auto& [id, p] : pending_)
        if (p.answerBy.hasExpired())
            return fail(id.isEmpty() ? QString("cannot reach the relay: no answer")
                                     : QString("the relay did not answer"));
}

void TurnRelay::fail(const QString& why) {
    if (failed_) return;
    // Only the first call acts; dropSocket runs before lost, so the owner may delete this object
    // in its handler.
    failed_ = true;
    allocated_ = false;
    dropSocket();
    emit lost(why);
}

void TurnRelay::dropSocket() {
    refreshTimer_.stop();
    permissionTimer_.stop();
    answerTimer_.stop();
    pending_.clear();
    awaitingRefresh_.clear();
    for (DataConnection* d : std::exchange(binding_, {})) {
        // Callbacks are cleared so that no DataConnection can call back into this object while it
        // waits for deletion.
        d->onBound = nullptr;
        d->onFailed = nullptr;
        d->setParent(nullptr);
        d->deleteLater();
    }
    if (socket_) {
        // Disconnected before abort, so the signals abort raises do not re-enter fail.
        socket_->disconnect(this);
        socket_->abort();
        // Not a child any more: the owner may delete us from within the socket's signal.
        socket_->setParent(nullptr);
        socket_->deleteLater();
        socket_ = nullptr;
    }
}
