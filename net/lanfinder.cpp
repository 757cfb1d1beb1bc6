/*
 * Runs discovery for a finder. start opens a socket on the discovery port and another on a free
 * port, both feeding received, and starts the timer. Each tick asks again once the random spacing
 * has passed and expires old tables. Heard tables and closes update tables_, and changed is
 * emitted whenever the list changes.
 */
#include "net/lanfinder.h"

#include <QRandomGenerator>

LanFinder::~LanFinder() = default;

int LanFinder::dropped() const {
    // Sums this finder's unreadable datagrams, refusals kept from sockets already closed, and
    // those of the live sockets.
    return dropped_ + refused_ + (listen_ ? listen_->refused() : 0) + (ask_ ? ask_->refused() : 0);
}

LanFinder::LanFinder(QObject* parent) : QObject(parent) {
    tick_.setInterval(kTickMs);
    connect(&tick_, &QTimer::timeout, this, &LanFinder::tickTimer);
}

bool LanFinder::start(quint16 port) {
    if (running()) return true;
    if (!lan::enabled()) return false;
    listen_ = std::make_unique<lan::LanSockets>();
    ask_ = std::make_unique<lan::LanSockets>();
    for (lan::LanSockets* s : {listen_.get(), ask_.get()})
        s->onDatagram = [this](const QByteArray& d, const QHostAddress& from, quint16) {
            received(d, from);
        };
    const bool heard = listen_->bind(port, true);
    // The asking socket takes any free port, and answers sent back to the asker's port reach it.
    const bool asking = ask_->bind(0, false);
    // Either socket is enough: listening hears announcements, asking gets answers.
    if (!heard && !asking) return false;
    tick_.start();
    ask();
    return true;
}

void LanFinder::stop() {
    tick_.stop();
    for (auto* s : {&listen_, &ask_}) {
        // Counts are taken before the reset, so dropped() still includes them once the sockets are
        // gone.
        if (*s) refused_ += (*s)->refused();
        s->reset();
    }
    if (tables_.clear()) emit changed();
}

void LanFinder::ask() {
    ask_->sendToGroups(QByteArray::fromStdString(lan::askDatagram()));
    // Two finders on one machine share the hosts' once-a-second answer: a random
    // spacing keeps them from asking in step for ever.
    nextAskMs_ = lan::nowMs() + QRandomGenerator::global()->bounded(kAskMinMs, kAskMaxMs);
}

void LanFinder::tickTimer() {
    const std::int64_t now = lan::nowMs();
    if (now >= nextAskMs_) ask();
    if (tables_.expire(now)) emit changed();
}

void LanFinder::received(const QByteArray& datagram, const QHostAddress& sender) {
    // Datagrams that arrive after stop are ignored.
    if (!running()) return;
    const auto d = lan::readDatagram(std::string_view(datagram.constData(), datagram.size()));
    if (!d) {
        ++dropped_;
        return;
    }
    const std::string address = sender.toString().toStdString();
    bool change = false;
    const std::int64_t now = lan::nowMs();
    if (d->kind == lan::Kind::Table)
        change = tables_.heard(address, d->table, now);
    else if (d->kind == lan::Kind::Closed)
        change = tables_.closed(address, d->table.port, now);
    if (change) emit changed();
}
