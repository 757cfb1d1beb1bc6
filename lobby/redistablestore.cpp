/*
 * Shares lobby tables between processes through Redis while this process's own tables stay in
 * own_. Each own table is written as expiring keys for the table, its code and its secret, plus an
 * entry in a sorted index scored by wall-clock last-heard time. tick() rewrites these keys before
 * they expire. refresh() reads the index and then the table keys, in MGET batches, into mirror_,
 * which find(), listing() and relayTaken() merge with own_. A second link, notices_, subscribes to
 * this instance's channel so permit questions about relayed tables travel between processes. While
 * Redis is down the mirror is emptied and only own tables are served.
 */
#include "lobby/redistablestore.h"

#include <hiredis/hiredis.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>
#include <cctype>
#include <memory>

#include "lobby/redistablevalue.h"
#include "lobby/tablecodes.h"

namespace {
const QByteArray kIndex = "quivelo:lobby:tables";
// This is how many codes are tried when the SET NX claim finds the code already held elsewhere.
constexpr int kClaimTries = 3;

QByteArray tableKey(const QString& code) {
    return "quivelo:lobby:table:" + code.toLatin1();
}
QByteArray codeKey(const QString& code) {
    return "quivelo:lobby:code:" + code.toLatin1();
}
QByteArray secretKey(const QString& secret) {
    return "quivelo:lobby:secret:" + secret.toLatin1();
}

// A host leaving deletes its table's key only while this process wrote it last: a
// host that moved on to another process keeps its listing there.
const QByteArray kLeave = R"(local v = redis.call('GET', KEYS[1])
if v and string.sub(v, 1, string.len(ARGV[1])) == ARGV[1] then
  redis.call('DEL', KEYS[1])
  redis.call('ZREM', KEYS[2], ARGV[2])
  redis.call('PEXPIRE', KEYS[3], ARGV[3])
  redis.call('PEXPIRE', KEYS[4], ARGV[3])
end
return 0)";

// Wall time is what goes into Redis because separate processes' monotonic clocks share no origin.
// own_ itself works in monotonic time.
qint64 wallNow() {
    return QDateTime::currentMSecsSinceEpoch();
}

QByteArray permitChannel(const QByteArray& instance) {
    return "quivelo:lobby:permit:" + instance;
}

// An instance's name as the store makes it: a few lower-case hex digits.
bool isInstance(const QByteArray& s) {
    // This check matters because instance names also arrive over the channel, where anyone may
    // publish, and one is then used to build the reply channel's name.
    return !s.isEmpty() && s.size() <= 16 &&
           std::all_of(s.begin(), s.end(), [](char c) { return isxdigit(uchar(c)); });
}

QString text(const redisReply* r) {
    // A reply is cut to 64 characters before use, so an oversized value cannot turn into a long
    // string here.
    return QString::fromLatin1(r->str, int(std::min<size_t>(r->len, 64)));
}
}  // namespace

// One refresh of the mirror: the answers of its MGETs as they come.
struct RedisTableStore::Gathering {
    // These are the codes read from the index, in index order.
    QStringList codes;
    QHash<QString, redistablevalue::Remote> tables;
    // These are the codes whose table keys came back NIL, so they are to be dropped from the
    // index.
    QList<QByteArray> gone;
    // This counts MGET batches not yet answered. The gathering is applied when it returns to zero.
    int waiting = 0;
    // This is set by any lost or malformed batch, so a partial read never replaces the mirror.
    bool failed = false;
};

qint64 RedisTableStore::monotonicNow() {
    QElapsedTimer t;
    t.start();
    // The reading uses the same monotonic reference as every lastHeard value kept here.
    return t.msecsSinceReference();
}

RedisTableStore::RedisTableStore(const Options& options, std::function<void(const QString&)> log)
    : options_(options),
      log_(std::move(log)),
      link_(options.host, options.port, log_),
      notices_(options.host, options.port, [](const QString&) {}),
      instance_(tablecodes::newSecret().left(12).toLatin1()) {
    notices_.subscribe(permitChannel(instance_), [this](const QByteArray& m) { notice(m); });
    notices_.open();
    // own_ consults the mirror through these hooks, so per-address counts and fresh codes also
    // take other processes' tables into account.
    own_.elsewhereAt = [this](const QHostAddress& address) { return mirrorAt_.value(address); };
    own_.takenElsewhere = [this](const QString& code) { return mirror_.contains(code); };
    link_.onUp = [this] {
        // Redis may have restarted empty: this process's tables go in again.
        for (const Table* t : own_.held())
            write(*t);
        refresh();
    };
    QObject::connect(&tick_, &QTimer::timeout, [this] { tick(); });
    tick_.start(options_.refreshMs);
    link_.open();
}

bool RedisTableStore::heldHere(const QString& code) const {
    const Table* t = own_.withCode(code);
    // An own_ entry with owner 0 does not count as held, so it does not hide the mirror's table
    // with the same code.
    return t && t->owner != 0;
}

QString RedisTableStore::unusedCode() const {
    // The loop runs until a code is free both here and in the mirror. Redis is not asked, so
    // claim() still checks it.
    for (;;) {
        const QString code = tablecodes::newCode();
        if (!own_.withCode(code) && !mirror_.contains(code)) return code;
    }
}

void RedisTableStore::announce(Owner owner, const QHostAddress& address, const Announcement& a,
                               qint64 now, std::function<void(Outcome)> done) {
    // An empty, malformed or already-kept secret needs no search and goes straight to settle().
    if (a.secret.isEmpty() || own_.withSecret(a.secret) || !redistablevalue::isSecret(a.secret)) {
        settle(owner, address, a, done);
        return;
    }
    for (auto it = mirror_.begin(); it != mirror_.end(); ++it) {
        if (it->secret == a.secret) {
            // Its host moved here from another process: the table is this one's now.
            own_.keep(it->code, it->secret, now);
            // mirrorAt_ counts mirror tables per address, so it is lowered to match the erase.
            mirrorAt_[it->address] -= 1;
            mirror_.erase(it);
            settle(owner, address, a, done);
            return;
        }
    }
    // The host may come back from a process that died with the table: its code
    // waits in Redis with the secret.
    looking_[owner] += 1;
    const auto found = [=, this](const redisReply* r) {
        const auto it = looking_.find(owner);
        if (it == looking_.end()) return;  // its host left meanwhile
        if (--*it == 0) looking_.erase(it);
        if (r && r->type == REDIS_REPLY_STRING) {
            const QString code = tablecodes::normalized(text(r));
            // Only a value already in normalized form is kept as the code. Anything else leaves
            // the announcement to get a fresh code.
            if (code == text(r)) own_.keep(code, a.secret, monotonicNow());
        }
        settle(owner, address, a, done);
        // The host's counts follow its announcement at once: they wait for the table.
        if (const auto c = early_.take(owner); c.valid)
            update(owner, c.players, c.watching, c.playing, monotonicNow());
    };
    // If the GET cannot be sent, the lookup completes at once as not found.
    if (!link_.command({"GET", secretKey(a.secret)}, found)) found(nullptr);
}

void RedisTableStore::settle(Owner owner, const QHostAddress& address, const Announcement& a,
                             const std::function<void(Outcome)>& done) {
    // This tells a first announcement apart from a repeat by the same owner.
    const bool had = own_.tableOf(owner) != nullptr;
    const Outcome outcome = own_.announce(owner, address, a, monotonicNow());
    const Table* t = own_.tableOf(owner);
    // A first listing whose stored secret differs from the announced one resumed no kept code. Its
    // code is new and must be claimed before it is written.
    if (outcome == Outcome::Listed && !had && t->secret != a.secret) {
        claim(owner, kClaimTries, done);  // a new code: no other process may hold it
        return;
    }
    if (t && outcome != Outcome::TooMany) write(*t);
    done(outcome);
}

void RedisTableStore::claim(Owner owner, int tries, const std::function<void(Outcome)>& done) {
    const Table* t = own_.tableOf(owner);
    claiming_.insert(owner);
    // SET NX succeeds only when no process holds the code key. A NIL reply means the code is
    // taken.
    const bool asked = link_.command(
        {"SET", codeKey(t->code), t->secret.toLatin1(), "NX", "PX",
         QByteArray::number(options_.listedMs + options_.keptMs)},
        [=, this](const redisReply* r) {
            claiming_.remove(owner);
            const Table* now = own_.tableOf(owner);
            if (!now) return;  // its host left meanwhile
            // With kClaimTries at 3, a code found taken is replaced and claimed again twice. A
            // third NIL reply lists the table under that last code anyway.
            if (r && r->type == REDIS_REPLY_NIL && tries > 1 && own_.recode(owner, unusedCode())) {
                claim(owner, tries - 1, done);
                return;
            }
            write(*now);
            done(Outcome::Listed);
        });
    // When Redis cannot be asked, the claim is dropped and the table is listed at once.
    if (!asked) {
        claiming_.remove(owner);
        write(*t);
        done(Outcome::Listed);
    }
}

bool RedisTableStore::update(Owner owner, int players, int watching, bool playing, qint64 now) {
    if (looking_.contains(owner)) {
        // Counts that arrive during the secret lookup are parked, with the latest winning, and
        // applied once it settles. True is returned as though they were applied already.
        early_.insert(owner, {players, watching, playing, true});
        return true;
    }
    if (!own_.update(owner, players, watching, playing, now)) return false;
    write(*own_.tableOf(owner));
    return true;
}

void RedisTableStore::setReachable(Owner owner, bool reachable) {
    own_.setReachable(owner, reachable);
    if (const Table* t = own_.tableOf(owner)) write(*t);
}

void RedisTableStore::setRelay(Owner owner, const QHostAddress& address, quint16 port) {
    own_.setRelay(owner, address, port);
    if (const Table* t = own_.tableOf(owner)) write(*t);
}

bool RedisTableStore::relayTaken(const QHostAddress& address, quint16 port, Owner owner) const {
    // Mirror relays count as taken too, except those whose code is held here.
    if (own_.relayTaken(address, port, owner)) return true;
    for (const Table& t : mirror_)
        if (t.relayed && t.relayAddress == address && t.relayPort == port && !heldHere(t.code))
            return true;
    return false;
}

void RedisTableStore::left(Owner owner, qint64 now) {
    looking_.remove(owner);
    early_.remove(owner);
    const Table* t = own_.tableOf(owner);
    if (!t) return;
    const QString code = t->code;
    const QString secret = t->secret;
    own_.left(owner, now);
    written_.remove(owner);
    claiming_.remove(owner);
    // The script removes keys only when the stored value starts with this instance's prefix. It
    // keeps the code and secret keys for keptMs more, so a returning host can reclaim its code
    // through the secret lookup.
    link_.command({"EVAL", kLeave, "4", tableKey(code), kIndex, codeKey(code), secretKey(secret),
                   redistablevalue::prefix(instance_), code.toLatin1(),
                   QByteArray::number(options_.keptMs)});
}

void RedisTableStore::write(const Table& t) {
    // Not before its code is known to be no other process's; again when Redis is back.
    if (!link_.isUp() || claiming_.contains(t.owner)) return;
    const QByteArray kept = QByteArray::number(options_.listedMs + options_.keptMs);
    // lastHeard is monotonic, so its age is subtracted from wall time. With wall time 1,000,000,
    // monotonic now 5,000 and lastHeard 3,000, heardWall is 998,000. The max() keeps a lastHeard
    // in the future from moving heardWall ahead of now.
    const qint64 heardWall = wallNow() - std::max<qint64>(0, monotonicNow() - t.lastHeard);
    const QByteArray v = redistablevalue::encode(t, instance_, heardWall);
    if (!link_.command({"SET", tableKey(t.code), v, "PX", QByteArray::number(options_.listedMs)}))
        return;  // too many waiting: the next tick tries again
    // written_ is stamped only after the table key was sent, so tick() retries the write if it was
    // not.
    written_[t.owner] = monotonicNow();
    // The code and secret keys outlive the table key by keptMs.
    link_.command({"SET", codeKey(t.code), t.secret.toLatin1(), "PX", kept});
    link_.command({"SET", secretKey(t.secret), t.code.toLatin1(), "PX", kept});
    // The index score is heardWall, so ZREVRANGE returns the most recently heard tables first.
    link_.command({"ZADD", kIndex, QByteArray::number(heardWall), t.code.toLatin1()});
}

void RedisTableStore::tick() {
    // Each of this process's tables is written again well before its key would die,
    // whether its host spoke or not: its connection's own silence limit stands.
    if (!link_.isUp()) {
        // Other processes' tables cannot be vouched for: this one serves its own.
        mirror_.clear();
        // The mirror's maps are cleared together so mirrorInstance_ and mirrorAt_ never describe
        // tables that mirror_ no longer holds.
        mirrorInstance_.clear();
        mirrorAt_.clear();
        return;
    }
    const qint64 now = monotonicNow();
    for (const Table* t : own_.held())
        if (now - written_.value(t->owner) >= options_.listedMs / 3) write(*t);
    refresh();
}

void RedisTableStore::refresh() {
    // Only one refresh runs at a time. refreshing_ is cleared by mirrored() or by any failure
    // path.
    if (refreshing_ || !link_.isUp()) return;
    refreshing_ = true;
    const bool asked = link_.command(
        {"ZREVRANGE", kIndex, "0", QByteArray::number(kMaxMirrored - 1)},
        [this](const redisReply* r) {
            // The gathering is shared so each batch callback keeps it alive until the last one
            // answers.
            auto g = std::make_shared<Gathering>();
            if (!r || r->type != REDIS_REPLY_ARRAY) {
                refreshing_ = false;
                return;
            }
            for (size_t i = 0; i < std::min<size_t>(r->elements, kMaxMirrored); ++i) {
                const redisReply* e = r->element[i];
                // Only entries of the exact code length and in normalized form are read. Other
                // entries are skipped but stay in the index.
                if (e->type != REDIS_REPLY_STRING || e->len != size_t(tablecodes::kLength))
                    continue;
                const QString code = text(e);
                if (tablecodes::normalized(code) == code) g->codes << code;
            }
            // Codes go out kBatch at a time. With a kBatch of 20, 45 codes make three MGETs of 20,
            // 20 and 5.
            for (qsizetype first = 0; first < g->codes.size(); first += kBatch) {
                const QStringList batch = g->codes.mid(first, kBatch);
                QList<QByteArray> words = {"MGET"};
                for (const QString& c : batch)
                    words << tableKey(c);
                const bool sent = link_.command(words, [this, g, batch](const redisReply* r) {
                    --g->waiting;
                    // An answer that is missing, not an array, or of the wrong length marks the
                    // whole gathering failed.
                    if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != size_t(batch.size())) {
                        g->failed = true;
                    } else {
                        for (size_t i = 0; i < r->elements; ++i) {
                            const redisReply* e = r->element[i];
                            if (e->type == REDIS_REPLY_NIL) {
                                g->gone << batch[qsizetype(i)].toLatin1();
                            } else if (e->type == REDIS_REPLY_STRING &&
                                       e->len <= size_t(redistablevalue::kMaxValue)) {
                                const auto remote = redistablevalue::decode(
                                    batch[qsizetype(i)], QByteArray(e->str, qsizetype(e->len)));
                                if (remote) g->tables.insert(remote->table.code, *remote);
                            }
                        }
                    }
                    if (g->waiting == 0) mirrored(*g);
                });
                // If a batch cannot be sent, the gathering fails. Batches already sent still count
                // down, and the last of them calls mirrored(), which then discards the result.
                if (!sent) {
                    g->failed = true;
                    break;
                }
                ++g->waiting;
            }
            // With no codes, or with the first batch unsent, nothing is pending, so the gathering
            // is applied now.
            if (g->waiting == 0) mirrored(*g);
        });
    if (!asked) refreshing_ = false;
}

void RedisTableStore::mirrored(const Gathering& g) {
    refreshing_ = false;
    // A failed gathering leaves the previous mirror and index untouched.
    if (g.failed) return;
    // Codes whose tables' keys died: out of the index too.
    for (qsizetype first = 0; first < g.gone.size(); first += kBatch) {
        QList<QByteArray> words = {"ZREM", kIndex};
        words << g.gone.mid(first, kBatch);
        link_.command(words);
    }
    const qint64 now = monotonicNow();
    const qint64 wall = wallNow();
    mirror_.clear();
    mirrorInstance_.clear();
    mirrorAt_.clear();
    for (const redistablevalue::Remote& r : g.tables) {
        // This process's own values are skipped because own_ already holds them.
        if (r.instance == instance_) continue;
        if (const Table* mine = own_.withCode(r.table.code); mine && mine->owner != 0) {
            const qint64 mineWall = wall - (now - mine->lastHeard);
            // A newer heard time elsewhere means the host reconnected at another process.
            // Otherwise this copy is rewritten to win the key back, and the remote one is not
            // mirrored.
            if (r.heardWall >= mineWall) {
                // Its host came back at another process; this connection is a stale one.
                log_(QStringLiteral("table %1 moved to another lobby process").arg(mine->code));
                own_.left(mine->owner, now);
            } else {
                write(*mine);
                continue;
            }
        }
        Table t = r.table;
        // The remote age is mapped onto local monotonic time and clamped to the range 0 to
        // listedMs. If another clock runs 500 ms ahead, the age is -500, which becomes 0, so
        // lastHeard is now.
        t.lastHeard = now - std::clamp<qint64>(wall - r.heardWall, 0, options_.listedMs);
        mirrorAt_[t.address] += 1;
        mirror_.insert(t.code, t);
        mirrorInstance_.insert(t.code, r.instance);
    }
}

bool RedisTableStore::askElsewhere(const Table& t, const QHostAddress& from, PermitAnswer answer) {
    const QByteArray instance = mirrorInstance_.value(t.code);
    // No question is asked when the owning instance is unknown or malformed, or when kMaxAsking
    // questions are already open. The caller then gets false.
    if (!isInstance(instance) || int(asking_.size()) >= kMaxAsking) return false;
    const quint64 ask = nextAsk_++;
    // The fields are tab-separated: kind, question id, this instance, code, browser address.
    // notice() on the other side reads them in that order.
    const QByteArray message = "ask\t" + QByteArray::number(ask) + '\t' + instance_ + '\t' +
                               t.code.toLatin1() + '\t' + from.toString().toLatin1();
    if (!link_.command({"PUBLISH", permitChannel(instance), message})) return false;
    Asking& a = asking_[ask];
    a.answer = std::move(answer);
    a.limit = std::make_unique<QTimer>();
    a.limit->setSingleShot(true);
    // A timeout answers with nullopt, which differs from the empty string that lets the browser
    // in.
    QObject::connect(a.limit.get(), &QTimer::timeout, [this, ask] { answered(ask, std::nullopt); });
    a.limit->start(kAskingMs);
    return true;
}

void RedisTableStore::answered(quint64 ask, const std::optional<QString>& why) {
    const auto it = asking_.find(ask);
    if (it == asking_.end()) return;
    // The entry is erased before the answer runs, so a late reply or the timer with the same id
    // finds nothing.
    const PermitAnswer answer = std::move(it->second.answer);
    it->second.limit->disconnect();
    // The timer may be the one reporting: it goes on the next pass.
    it->second.limit.release()->deleteLater();
    asking_.erase(it);
    answer(why);
}

// What comes over this process's channel is read as outside input: anyone who
// reaches Redis may publish there.
void RedisTableStore::notice(const QByteArray& message) {
    const QList<QByteArray> f = message.split('\t');
    bool ok = false;
    // Both message kinds carry the question id in field 1. A message whose id does not parse is
    // dropped.
    const quint64 ask = f.value(1).toULongLong(&ok);
    if (!ok) return;
    if (f[0] == "answer" && f.size() == 3) {
        // The reason text is capped at 300 bytes. An answer for an unknown id is ignored by
        // answered().
        answered(ask, QString::fromUtf8(f[2].left(300)));
        return;
    }
    if (f[0] != "ask" || f.size() != 5 || !onPermitAsked) return;
    const QByteArray from = f[2];
    const QString code = tablecodes::normalized(QString::fromLatin1(f[3]));
    const QHostAddress address(QString::fromLatin1(f[4]));
    // The sender must look like an instance name, because it becomes the reply channel. The code
    // and the address must also parse.
    if (!isInstance(from) || code.isEmpty() || address.isNull()) return;
    onPermitAsked(code, address, [this, from, ask](const QString& why) {
        QString plain = why;
        // Tabs and newlines would break the field split on the asking side.
        plain.replace('\t', ' ').replace('\n', ' ');
        link_.command({"PUBLISH", permitChannel(from),
                       "answer\t" + QByteArray::number(ask) + '\t' + plain.toUtf8()});
    });
}

const TableRegistry::Table* RedisTableStore::find(const QString& code) const {
    const QString c = tablecodes::normalized(code);
    if (const Table* t = own_.find(c)) return t;
    // A code held here that own_.find() did not return is not looked up in the mirror, so a remote
    // copy cannot stand in for it.
    if (heldHere(c)) return nullptr;
    const auto it = mirror_.find(c);
    // Mirror tables are returned only while they are marked reachable.
    return it != mirror_.end() && it->reachable ? &*it : nullptr;
}

QList<const TableRegistry::Table*> RedisTableStore::listing(int* more) const {
    int ownMore = 0;
    QList<const Table*> shown = own_.listing(&ownMore);
    for (const Table& t : mirror_)
        if (!t.isPrivate && t.reachable && !heldHere(t.code)) shown << &t;
    const qsizetype n = std::min<qsizetype>(shown.size(), TableRegistry::kMaxListed);
    // Only the first kMaxListed entries are sorted: the most recently heard first, with the code
    // breaking ties so the order is stable.
    std::partial_sort(
        shown.begin(), shown.begin() + n, shown.end(), [](const Table* a, const Table* b) {
            return a->lastHeard != b->lastHeard ? a->lastHeard > b->lastHeard : a->code < b->code;
        });
    // more counts both the tables cut here and those own_.listing() had already left out.
    if (more) *more = int(shown.size() - n) + ownMore;
    shown.resize(n);
    return shown;
}
