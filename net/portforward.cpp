#include "net/portforward.h"

#include <QDateTime>
#include <QThread>
#include <algorithm>
#include <cstdlib>

#include "net/invitationlink.h"

void RouterWorker::open(std::uint16_t port) {
    if (stop_) return;
    router::Forwarding f = router::open(port, held_, stop_);
    if (!f.made() && held_.made() && !stop_) {
        // Whatever is left of the old one goes first, so the new one may take its port.
        router::close(held_);
        f = router::open(port, {}, stop_);
    }
    // A forwarding that could not be had again keeps the old, to be removed at the end.
    if (f.made()) held_ = f;
    emit opened(f);
}

void RouterWorker::check(std::uint16_t port) {
    if (stop_ || !held_.made()) return;
    // A NAT-PMP renewal costs no more than the question, and the address alone would
    // not tell a restarted router that forgot the forwarding.
    if (held_.via == router::Forwarding::Via::NatPmp ||
        router::outsideAddress(held_) != held_.outsideAddress)
        open(port);
}

void RouterWorker::finish() {
    router::close(held_);
    held_ = {};
    QThread::currentThread()->quit();
}

PortForward::PortForward(std::uint16_t port, QObject* parent)
    : QObject(parent), port_(port), thread_(new QThread), worker_(new RouterWorker) {
    thread_->setObjectName("router");
    worker_->moveToThread(thread_);
    // Each goes when its work is done, even when the end could not wait for it.
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
    connect(worker_, &RouterWorker::opened, this, &PortForward::opened);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (state_ != State::Asking) return;
        state_ = State::Failed;
        emit reported(report());
    });
    renewal_.setSingleShot(true);
    connect(&renewal_, &QTimer::timeout, this, &PortForward::ask);
    connect(&check_, &QTimer::timeout, this, &PortForward::check);
    thread_->start();
    deadline_.start(kReportMs);
    ask();
}

PortForward::~PortForward() {
    disconnect(worker_, nullptr, this, nullptr);
    // A request under way makes nothing new; one queued step then removes what was
    // made and ends the loop, so no quit can overtake the removal.
    worker_->stop();
    QMetaObject::invokeMethod(worker_, &RouterWorker::finish, Qt::QueuedConnection);
    // A silent router may hold the thread past the wait: it reports to nobody now,
    // and it and its worker delete themselves when it ends.
    if (thread_->wait(kCloseWaitMs)) delete thread_;
}

void PortForward::ask() {
    QMetaObject::invokeMethod(
        worker_, [w = worker_, port = port_] { w->open(port); }, Qt::QueuedConnection);
}

void PortForward::check() {
    const qint64 wall = QDateTime::currentMSecsSinceEpoch();
    const qint64 jump = std::abs((wall - wallAtCheck_) - sinceCheck_.restart());
    wallAtCheck_ = wall;
    // After a sleep the lease may have run out, and the outside address changed.
    if (state_ == State::Lost || jump > kClockJumpMs) {
        ask();
        return;
    }
    QMetaObject::invokeMethod(
        worker_, [w = worker_, port = port_] { w->check(port); }, Qt::QueuedConnection);
}

void PortForward::opened(const router::Forwarding& f) {
    const QString before = report();
    if (f.made()) {
        held_ = f;
        state_ = State::Open;
        // Halfway through the lease, so even a lease of a minute or two is renewed in time.
        if (f.leaseSeconds > 0) renewal_.start(std::max(f.leaseSeconds * 500, kMinRenewMs));
    } else if (state_ == State::Open || state_ == State::Lost) {
        state_ = State::Lost;
        renewal_.stop();
    } else {
        state_ = State::Failed;
    }
    if (held_.made() && !check_.isActive()) {
        sinceCheck_.start();
        wallAtCheck_ = QDateTime::currentMSecsSinceEpoch();
        check_.start(kCheckMs);
    }
    deadline_.stop();
    if (report() != before) emit reported(report());
}

QString PortForward::link() const {
    if (state_ != State::Open || !router::isPublic(held_.outsideAddress)) return {};
    return QString::fromStdString(InvitationLink{held_.outsideAddress, held_.outsidePort}.text());
}

QString PortForward::report() const {
    const QString port = QString::number(port_);
    switch (state_) {
        case State::Asking:
            return {};
        case State::Failed:
            return "The router did not open port " + port +
                   ": friends outside your network may not reach you.";
        case State::Lost:
            return "The router stopped forwarding port " + port +
                   ": friends outside your network may not reach you.";
        case State::Open:
            break;
    }
    if (held_.outsideAddress.empty())
        return "The router opened port " + port +
               " but did not say its outside address: friends outside your network may not "
               "reach you.";
    if (!router::isPublic(held_.outsideAddress))
        return "Your router's outside address " + QString::fromStdString(held_.outsideAddress) +
               " is not public, so friends on the internet cannot reach this table.";
    return "Friends on the internet join at " + link();
}
