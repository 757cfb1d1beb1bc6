/*
 * Holds each newly accepted connection until its first bytes show whether it is a web request or
 * game traffic, then hands it on once. sort takes the descriptor out of its TSock and watches it
 * with a read notifier. The notifier (through look), the recheck timer and a full list each lead
 * to decide, which reads up to kMaxMethod + 1 bytes with peekSome and asks sortFirstBytes what
 * they are. Web connections go to web_ as a bare descriptor and their TSock is deleted; everything
 * else gets its descriptor back through adoptHandle and goes to game_.
 */
#include "web/connectionsorter.h"

#include <QSocketNotifier>
#include <algorithm>
#include <array>

#include "net/firstbytes.h"
#include "net/tsock.h"
#include "platform/socketcalls.h"

namespace web {

using http::FirstBytes;
using http::kMaxMethod;
using http::sortFirstBytes;

ConnectionSorter::ConnectionSorter(std::function<void(TSock*, const QString&)> game,
                                   std::function<void(int, const QString&)> web, QObject* parent)
    : QObject(parent), game_(std::move(game)), web_(std::move(web)) {
    recheck_.setInterval(kRecheckMs);
    connect(&recheck_, &QTimer::timeout, this, &ConnectionSorter::recheck);
}

ConnectionSorter::~ConnectionSorter() {
    for (Waiting& w : waiting_) {
        // The notifier is destroyed before its descriptor is closed.
        w.notifier.reset();
        platform::closeSocket(w.fd);
        delete w.sock;
    }
}

void ConnectionSorter::sort(TSock* sock, const QString& peerAddress) {
    // When the list is full, the oldest entry is decided as if its wait were over, so it leaves
    // before the new one joins.
    if (int(waiting_.size()) >= kMaxWaiting) decide(waiting_.front(), true);
    const int fd = sock->takeHandle();
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // Captures the descriptor, not a reference to the entry, because entries move as the vector
    // changes; look finds the entry again by fd.
    connect(notifier.get(), &QSocketNotifier::activated, this, [this, fd] { look(fd); });
    waiting_.push_back({sock, fd, peerAddress, QDeadlineTimer(kWaitMs), std::move(notifier)});
    if (!recheck_.isActive()) recheck_.start();
}

void ConnectionSorter::look(int fd) {
    auto it = std::find_if(waiting_.begin(), waiting_.end(),
                           [fd](const Waiting& w) { return w.fd == fd; });
    // A descriptor that is no longer waiting is ignored.
    if (it != waiting_.end()) decide(*it, false);
}

void ConnectionSorter::recheck() {
    // Deciding removes from the list, so take a copy of what to look at.
    std::vector<int> fds;
    for (const Waiting& w : waiting_)
        if (!w.notifier->isEnabled() || w.deadline.hasExpired()) fds.push_back(w.fd);
    for (int fd : fds) {
        auto it = std::find_if(waiting_.begin(), waiting_.end(),
                               [fd](const Waiting& w) { return w.fd == fd; });
        // An undecided entry whose deadline hasn't passed stays, with its notifier off, until a
        // later tick.
        if (it != waiting_.end()) decide(*it, it->deadline.hasExpired());
    }
    if (waiting_.empty()) recheck_.stop();
}

bool ConnectionSorter::decide(Waiting& w, bool waitOver) {
    std::array<char, kMaxMethod + 1> first;
    const platform::IoResult r = platform::peekSome(w.fd, first.data(), first.size());
    FirstBytes kind = FirstBytes::Undecided;
    if (r.count > 0) kind = sortFirstBytes(QByteArrayView(first.data(), r.count));
    // Zero bytes means the peer closed; an error other than would-block counts as closed too.
    const bool peerClosed = r.count == 0 || (r.count < 0 && !r.wouldBlock());
    if (kind == FirstBytes::Undecided && !waitOver && !peerClosed) {
        // Some bytes but not enough to say: look again shortly rather than be woken
        // for the same bytes again and again.
        if (r.count > 0) w.notifier->setEnabled(false);
        return false;
    }
    // Moved out first because erasing from the vector invalidates w; for the same reason the erase
    // finds the entry by fd.
    Waiting taken = std::move(w);
    waiting_.erase(std::find_if(waiting_.begin(), waiting_.end(),
                                [&](const Waiting& x) { return x.fd == taken.fd; }));
    // The notifier is dropped before the descriptor changes hands.
    taken.notifier.reset();
    if (kind == FirstBytes::Web) {
        delete taken.sock;
        web_(taken.fd, taken.address);
    } else {
        // Silence, a closed peer or anything else: the game side handles it as ever.
        taken.sock->adoptHandle(taken.fd);
        game_(taken.sock, taken.address);
    }
    return true;
}

}  // namespace web
