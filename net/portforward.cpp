#include "net/portforward.h"

#include <QThread>
#include <algorithm>

#include "net/invitationlink.h"

void RouterWorker::open(std::uint16_t port) {
    const router::Forwarding f = router::open(port, held_);
    // A renewal that failed keeps the old one, to be removed at the end.
    if (f.made() || !held_.made()) held_ = f;
    emit opened(f);
}

void RouterWorker::close() {
    router::close(held_);
    held_ = {};
}

PortForward::PortForward(std::uint16_t port, QObject* parent)
    : QObject(parent), port_(port), thread_(new QThread), worker_(new RouterWorker) {
    thread_->setObjectName("router");
    worker_->moveToThread(thread_);
    connect(worker_, &RouterWorker::opened, this, &PortForward::opened);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (state_ != State::Asking) return;
        state_ = State::Failed;
        emit reported(report());
    });
    renewal_.setSingleShot(true);
    connect(&renewal_, &QTimer::timeout, this, &PortForward::ask);
    thread_->start();
    deadline_.start(kReportMs);
    ask();
}

PortForward::~PortForward() {
    // Queued after whatever the worker is doing, so a forwarding made late goes too.
    QMetaObject::invokeMethod(worker_, &RouterWorker::close, Qt::QueuedConnection);
    thread_->quit();
    if (thread_->wait(kCloseWaitMs)) {
        delete worker_;
        delete thread_;
    }
    // Else a silent router holds the thread; the program is ending, so it is left.
}

void PortForward::ask() {
    QMetaObject::invokeMethod(
        worker_, [w = worker_, port = port_] { w->open(port); }, Qt::QueuedConnection);
}

void PortForward::opened(const router::Forwarding& f) {
    const QString before = report();
    if (f.made()) {
        held_ = f;
        state_ = State::Open;
        // Halfway through the lease; a router's very short lease does not make us spin.
        if (f.leaseSeconds > 0) renewal_.start(std::max(f.leaseSeconds * 500, kMinRenewMs));
    } else if (held_.made()) {
        renewal_.start(kRetryMs);
        return;
    } else {
        state_ = State::Failed;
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
