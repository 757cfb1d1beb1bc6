/*
 * Probes a table's address by opening a TCP connection and waiting for kGreeting. Bytes are
 * compared as they arrive. A timeout, a socket error, a mismatch or the full greeting each go
 * through finish(), which reports once, on a later event-loop pass.
 */
#include "lobby/reachabilitycheck.h"

ReachabilityCheck::ReachabilityCheck(const QHostAddress& address, quint16 port,
                                     std::function<void(bool)> done, int timeoutMs)
    : done_(std::move(done)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { finish(false); });
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { read(); });
    QObject::connect(&socket_, &QTcpSocket::errorOccurred, [this] { finish(false); });
    timer_.start(timeoutMs);
    socket_.connectToHost(address, port);
}

void ReachabilityCheck::read() {
    // The minus one drops the string literal's terminating NUL.
    const qsizetype want = qsizetype(sizeof(kGreeting)) - 1;
    // Only the greeting's missing bytes are read. Each prefix is compared, so received "CMD_x"
    // fails at its fifth byte without waiting for the rest.
    received_ += socket_.read(want - received_.size());
    const QByteArray expected = QByteArray::fromRawData(kGreeting, received_.size());
    if (received_ != expected)
        finish(false);
    else if (received_.size() == want)
        finish(true);
}

void ReachabilityCheck::finish(bool reachable) {
    if (finished_) return;
    finished_ = true;
    timer_.stop();
    QObject::disconnect(&socket_, nullptr, nullptr, nullptr);
    socket_.abort();
    // Never inside the socket's own signal: the owner may delete the check.
    QTimer::singleShot(0, &timer_, [this, reachable] {
        // done_ is moved out first because the callback may delete the check, which would free
        // done_ while it runs.
        const auto done = std::move(done_);
        done(reachable);
    });
}
