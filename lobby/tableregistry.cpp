/*
 * Indexes tables twice over the same shared objects. byCode_ holds every known code, hosted or
 * kept after its host left; byOwner_ holds only tables whose host is connected. announce creates,
 * takes over or refreshes a table. left removes it from byOwner_ and stamps leftAt, and expire
 * later drops it from byCode_. find and listing show only connected, reachable tables. The hooks
 * elsewhereAt and takenElsewhere let other processes' tables count toward the address limit and
 * code choice.
 */
#include "lobby/tableregistry.h"

#include <algorithm>

#include "lobby/tablecodes.h"
#include "net/loginname.h"

namespace {
constexpr int kMaxPlayers = 4;
constexpr int kMaxWatching = 5;
}  // namespace

TableRegistry::Table* TableRegistry::held(Owner owner) const {
    const auto it = byOwner_.find(owner);
    return it == byOwner_.end() ? nullptr : it->get();
}

const TableRegistry::Table* TableRegistry::tableOf(Owner owner) const {
    return held(owner);
}

int TableRegistry::tablesAt(const QHostAddress& address, Owner except) const {
    int n = 0;
    for (const auto& t : byOwner_)
        if (t->owner != except && t->address == address) ++n;
    return n;
}

// Draws again until the code is free here and, when the hook is set, with other processes. The
// number of draws has no bound.
QString TableRegistry::unusedCode() const {
    for (;;) {
        const QString code = tablecodes::newCode();
        if (!byCode_.contains(code) && !(takenElsewhere && takenElsewhere(code))) return code;
    }
}

TableRegistry::Outcome TableRegistry::announce(Owner owner, const QHostAddress& address,
                                               const Announcement& a, qint64 now) {
    std::shared_ptr<Table> table = byOwner_.value(owner);
    // Without a table of its own, a nonempty secret finds the table it names. That table may be
    // kept after its host left or still held by another connection.
    if (!table && !a.secret.isEmpty()) {
        // A host back on a new connection takes its table over, even from a connection
        // of its own that the lobby has not yet seen die.
        if (const Table* t = withSecret(a.secret)) table = byCode_.value(t->code);
    }
    const int elsewhere = elsewhereAt ? elsewhereAt(address) : 0;
    // Counts this address's other tables here and elsewhere: 7 here plus 1 elsewhere refuses a new
    // one. A table still held and announced from its own address is let through, since it adds
    // none.
    if (tablesAt(address, owner) + elsewhere >= kMaxTablesPerAddress &&
        !(table && table->owner != 0 && table->address == address))
        return Outcome::TooMany;

    Outcome outcome = Outcome::Unchanged;
    if (!table) {
        table = std::make_shared<Table>();
        table->code = unusedCode();
        table->secret = tablecodes::newSecret();
        byCode_.insert(table->code, table);
        outcome = Outcome::Listed;
    } else if (table->owner != owner) {
        byOwner_.remove(table->owner);
        outcome = Outcome::Listed;
    }
    // A relayed table announced again goes back to its own address, checked anew.
    if (outcome == Outcome::Unchanged &&
        (table->port != a.port || table->address != address || table->relayed))
        outcome = Outcome::PortChanged;
    table->relayed = false;
    // Any change clears reachable, so the table is checked again before find or listing show it.
    if (outcome != Outcome::Unchanged) table->reachable = false;
    table->owner = owner;
    byOwner_.insert(owner, table);
    table->address = address;
    table->port = a.port;
    table->isPrivate = a.isPrivate;
    table->name = loginname::clean(a.name, kMaxName).trimmed();
    table->lastHeard = now;
    return outcome;
}

void TableRegistry::keep(const QString& code, const QString& secret, qint64 now) {
    // A code already known, held or kept, is left as it is.
    if (byCode_.contains(code)) return;
    auto table = std::make_shared<Table>();
    table->code = code;
    table->secret = secret;
    table->leftAt = now;
    byCode_.insert(code, table);
}

bool TableRegistry::recode(Owner owner, const QString& code) {
    const std::shared_ptr<Table> table = byOwner_.value(owner);
    // The table keeps its old code when the new one is known here; otherwise the old code is
    // dropped from byCode_.
    if (!table || byCode_.contains(code)) return false;
    byCode_.remove(table->code);
    table->code = code;
    byCode_.insert(code, table);
    return true;
}

const TableRegistry::Table* TableRegistry::withCode(const QString& code) const {
    const auto it = byCode_.find(code);
    return it == byCode_.end() ? nullptr : it->get();
}

const TableRegistry::Table* TableRegistry::withSecret(const QString& secret) const {
    // An empty secret matches nothing. Otherwise this is a linear scan over every known code.
    if (secret.isEmpty()) return nullptr;
    for (const auto& t : byCode_)
        if (t->secret == secret) return t.get();
    return nullptr;
}

QList<const TableRegistry::Table*> TableRegistry::held() const {
    QList<const Table*> tables;
    for (const auto& t : byOwner_)
        tables << t.get();
    return tables;
}

bool TableRegistry::update(Owner owner, int players, int watching, bool playing, qint64 now) {
    Table* t = held(owner);
    // Counts out of range are refused whole, leaving the old counts and lastHeard untouched.
    if (!t || players < 0 || players > kMaxPlayers || watching < 0 || watching > kMaxWatching)
        return false;
    t->players = players;
    t->watching = watching;
    t->playing = playing;
    t->lastHeard = now;
    return true;
}

void TableRegistry::heard(Owner owner, qint64 now) {
    if (Table* t = held(owner)) t->lastHeard = now;
}

void TableRegistry::setReachable(Owner owner, bool reachable) {
    if (Table* t = held(owner)) t->reachable = reachable;
}

void TableRegistry::setRelay(Owner owner, const QHostAddress& address, quint16 port) {
    Table* t = held(owner);
    if (!t) return;
    // A null address turns the relay off. Either way the table goes unreachable until checked
    // again.
    t->relayed = !address.isNull();
    t->relayAddress = t->relayed ? address : QHostAddress();
    t->relayPort = t->relayed ? port : 0;
    t->reachable = false;
}

bool TableRegistry::relayTaken(const QHostAddress& address, quint16 port, Owner owner) const {
    for (const auto& t : byOwner_)
        if (t->owner != owner && t->relayed && t->relayAddress == address && t->relayPort == port)
            return true;
    return false;
}

void TableRegistry::left(Owner owner, qint64 now) {
    const std::shared_ptr<Table> t = byOwner_.take(owner);
    if (!t) return;
    // Owner 0 marks the host away. byCode_ keeps the code, with its secret, for a reconnection
    // until expire.
    t->owner = 0;
    t->reachable = false;
    t->leftAt = now;
}

void TableRegistry::expire(qint64 now) {
    for (auto it = byCode_.begin(); it != byCode_.end();) {
        const Table& t = **it;
        // Only away tables expire: one left at 1000 is erased from now = 601000 on.
        if (t.owner == 0 && now - t.leftAt >= kKeepCodeMs)
            it = byCode_.erase(it);
        else
            ++it;
    }
}

const TableRegistry::Table* TableRegistry::find(const QString& code) const {
    const auto it = byCode_.find(tablecodes::normalized(code));
    if (it == byCode_.end()) return nullptr;
    const Table* t = it->get();
    // An away or unreachable table is not found, even though its code is still known.
    return t->owner != 0 && t->reachable ? t : nullptr;
}

QList<const TableRegistry::Table*> TableRegistry::listing(int* more) const {
    QList<const Table*> shown;
    for (const auto& t : byOwner_)
        if (!t->isPrivate && t->reachable) shown << t.get();
    const qsizetype n = std::min<qsizetype>(shown.size(), kMaxListed);
    // Only the first n are put in order, newest lastHeard first with ties broken by code. With 600
    // public reachable tables, 500 are returned and more gets 100.
    std::partial_sort(
        shown.begin(), shown.begin() + n, shown.end(), [](const Table* a, const Table* b) {
            return a->lastHeard != b->lastHeard ? a->lastHeard > b->lastHeard : a->code < b->code;
        });
    if (more) *more = int(shown.size() - n);
    shown.resize(n);
    return shown;
}
