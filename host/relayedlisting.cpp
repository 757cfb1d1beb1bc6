/*
 * Connects the lobby's relay offers to a RelaySeating. Each offer either keeps the current
 * allocation, leaves a pending retry to run, or starts a new allocation through allocate. The
 * relayed address is announced only once the lobby's check address has been permitted, or at once
 * when the offer names none. Permit requests wait by ticket until the relay answers for that
 * player's address. Losing the allocation refuses all of them, falls back to a direct announcement
 * and retries with a doubling delay.
 */
#include "host/relayedlisting.h"

#include <algorithm>
#include <utility>

#include "net/lobbyannouncer.h"

RelayedListing::RelayedListing(TServer& server, LobbyAnnouncer& announcer, QObject* parent)
    : QObject(parent), announcer_(announcer), seating_(server) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &RelayedListing::allocate);
    connect(&announcer_, &LobbyAnnouncer::relayOffered, this,
            [this](const QString& host, quint16 port, const QString& user, const QString& password,
                   const QHostAddress& checkFrom) {
                offered({host, port, user, password, checkFrom});
            });
    connect(&announcer_, &LobbyAnnouncer::permitAsked, this, &RelayedListing::permitAsked);
    connect(&seating_, &RelaySeating::allocated, this, &RelayedListing::allocated);
    connect(&seating_, &RelaySeating::lost, this, &RelayedListing::lost);
    connect(&seating_, &RelaySeating::reported, this, &RelayedListing::reported);
    connect(this, &RelayedListing::reported, &announcer_, &LobbyAnnouncer::reported);
    connect(&seating_, &RelaySeating::permissionAnswered, this,
            &RelayedListing::permissionAnswered);
}

void RelayedListing::offered(const Offer& offer) {
    const bool sameRelay = offer.host == offer_.host && offer.port == offer_.port;
    // Fresh credentials serve the next allocation: the relay holds an allocation to
    // the user name it was made with.
    offer_ = offer;
    if (!offer_.checkFrom.isNull()) seating_.permit(offer_.checkFrom);
    // Same relay and still allocated: nothing is allocated again; only the announcement is
    // repeated, after the check when the offer names a check address.
    if (sameRelay && seating_.relay() && seating_.relay()->isAllocated()) {
        // A new connection to the lobby starts direct: the table is where it was.
        awaitingCheck_ = !offer_.checkFrom.isNull();
        if (!awaitingCheck_) announcer_.announceRelayed(relayedAddress_, relayedPort_);
        return;
    }
    // A pending retry reads offer_ only when it fires, so it already picks up the credentials
    // stored above.
    if (sameRelay && (seating_.relay() || retry_.isActive())) return;
    retryMs_ = kFirstRetryMs;
    allocate();
}

void RelayedListing::allocate() {
    retry_.stop();
    relayedAddress_.clear();
    relayedPort_ = 0;
    seating_.start(offer_.host, offer_.port, offer_.user, offer_.password);
}

void RelayedListing::allocated(const QHostAddress& address, quint16 port) {
    retryMs_ = kFirstRetryMs;
    saidLost_ = false;
    relayedAddress_ = address;
    relayedPort_ = port;
    // The lobby checks the relayed address like any other; its check must get in first.
    awaitingCheck_ = !offer_.checkFrom.isNull();
    if (!awaitingCheck_) announcer_.announceRelayed(address, port);
}

void RelayedListing::permissionAnswered(const QHostAddress& player, bool granted) {
    // The lobby's check may come from where its players are: both are answered.
    if (awaitingCheck_ && player == offer_.checkFrom && relayedPort_ != 0) {
        awaitingCheck_ = false;
        if (granted) announcer_.announceRelayed(relayedAddress_, relayedPort_);
    }
    // One relay answer settles every ticket for that address, so two lobby questions about the
    // same player are both answered.
    for (auto it = tickets_.begin(); it != tickets_.end();) {
        if (it.value() == player) {
            announcer_.answerPermit(it.key(), granted);
            it = tickets_.erase(it);
        } else {
            ++it;
        }
    }
}

void RelayedListing::permitAsked(const QString& ticket, const QHostAddress& player) {
    // Without a live allocation nothing can be permitted, so the lobby hears a refusal at once
    // instead of waiting.
    if (!seating_.relay() || !seating_.relay()->isAllocated()) {
        announcer_.answerPermit(ticket, false);
        return;
    }
    tickets_.insert(ticket, player);
    seating_.permit(player);
}

void RelayedListing::lost(const QString& why) {
    for (auto it = tickets_.cbegin(); it != tickets_.cend(); ++it)
        announcer_.answerPermit(it.key(), false);
    tickets_.clear();
    relayedAddress_.clear();
    relayedPort_ = 0;
    announcer_.announceDirect();
    // Only the first loss since the last allocation is reported; allocated clears saidLost_ again.
    if (!std::exchange(saidLost_, true))
        emit reported("The lobby's relay cannot be had (" + why +
                      "): friends on the internet cannot join this table until it is back.");
    retry_.start(retryMs_);
    // E.g. losses in a row wait 2 s, 4 s, 8 s, 16 s, then 30 s each, since 32 s is capped to 30 s;
    // an allocation resets the delay to 2 s.
    retryMs_ = std::min(retryMs_ * 2, kMaxRetryMs);
}
