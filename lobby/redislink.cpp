/*
 * Keeps one asynchronous hiredis connection on the Qt event loop. open() resolves the host through
 * QHostInfo, and connectTo() hands the address to hiredis with the Qt adapter. The static
 * callbacks find their RedisLink through context->data. Any failure goes through release() and
 * then lost(), which logs only the first failure of an outage and arms retry_ to call open()
 * again. command() counts the replies still awaited, and a channel set through subscribe() is
 * subscribed on each connect in place of calling onUp.
 */
#include "lobby/redislink.h"

#include <hiredis/adapters/qt.h>
#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include <QHostInfo>
#include <QUrl>
#include <memory>
#include <vector>

RedisLink::RedisLink(const QString& host, quint16 port, std::function<void(const QString&)> log)
    : host_(host), port_(port), log_(std::move(log)) {
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, [this] { open(); });
}

RedisLink::~RedisLink() {
    // closing_ makes every callback that hiredis runs during redisAsyncFree return without acting.
    closing_ = true;
    if (lookup_ >= 0) QHostInfo::abortHostLookup(lookup_);
    if (context_) {
        redisAsyncContext* context = context_;
        release();
        // Answers still awaited come back empty and are dropped (see answered()).
        redisAsyncFree(context);
    }
}

std::optional<RedisLink::Place> RedisLink::parseUrl(const QString& url) {
    const QUrl u(url, QUrl::StrictMode);
    // A URL with user info, a path other than "/", a query or a fragment is rejected rather than
    // partly used.
    if (!u.isValid() || u.scheme() != "redis" || u.host().isEmpty() || !u.userInfo().isEmpty() ||
        !(u.path().isEmpty() || u.path() == "/") || u.hasQuery() || u.hasFragment())
        return std::nullopt;
    const int port = u.port(6379);
    if (port <= 0 || port > 65535) return std::nullopt;
    return Place{u.host(), quint16(port)};
}

QString RedisLink::place() const {
    // IPv6 hosts get brackets so the port stays separate: host "::1" with port 6379 gives
    // "[::1]:6379".
    return (host_.contains(':') ? "[" + host_ + "]" : host_) + ":" + QString::number(port_);
}

void RedisLink::open() {
    // A live context, a pending lookup or shutdown each make the call a no-op, so retry_ and
    // outside callers can both call it freely.
    if (context_ || lookup_ >= 0 || closing_) return;
    // hiredis would look the name up itself, blocking the event loop: Qt does it aside.
    lookup_ = QHostInfo::lookupHost(host_, [this](const QHostInfo& info) {
        lookup_ = -1;
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            lost("cannot look up " + host_ + ": " + info.errorString());
        else
            connectTo(info.addresses().first().toString());
    });
}

void RedisLink::connectTo(const QString& address) {
    redisAsyncContext* context = redisAsyncConnect(address.toUtf8().constData(), port_);
    if (!context || context->err) {
        // A null context carries no error string, so a fixed reason is used instead.
        lost(context ? QString::fromUtf8(context->errstr) : QStringLiteral("out of memory"));
        if (context) redisAsyncFree(context);
        return;
    }
    // The static callbacks receive only the context, so data carries this object back to them.
    context->data = this;
    adapter_ = new RedisQtAdapter;
    adapter_->setContext(context);
    redisAsyncSetConnectCallback(context, &RedisLink::connected);
    redisAsyncSetDisconnectCallback(context, &RedisLink::disconnected);
    // context_ is set only after setup has succeeded. up_ stays false until connected() reports
    // success.
    context_ = context;
}

// Called while hiredis still holds the context, just before it frees it: the
// adapter's destructor writes into the context, and hiredis calls the adapter's
// clean-up afterwards unless told not to.
void RedisLink::release() {
    redisAsyncContext* c = context_;
    context_ = nullptr;
    up_ = false;
    if (!c) return;
    // The adapter's clean-up runs here, and the hooks are nulled, so hiredis does not call them
    // again on a deleted adapter.
    if (c->ev.cleanup) c->ev.cleanup(c->ev.data);
    c->ev.addRead = c->ev.delRead = c->ev.addWrite = c->ev.delWrite = nullptr;
    c->ev.cleanup = nullptr;
    delete adapter_;
    adapter_ = nullptr;
}

void RedisLink::lost(const QString& why) {
    if (closing_) return;
    // saidDown_ keeps a long outage to a single log line. connected() clears it.
    if (!saidDown_)
        log_("Redis at " + place() + " is unavailable (" + why +
             "); serving this process's own tables, trying again every " +
             QString::number(kRetryMs / 1000) + " s");
    saidDown_ = true;
    retry_.start(kRetryMs);
}

void RedisLink::connected(const redisAsyncContext* context, int status) {
    auto* self = static_cast<RedisLink*>(context->data);
    if (self->closing_) return;
    if (status != REDIS_OK) {
        const QString why = QString::fromUtf8(context->errstr);
        self->release();
        self->lost(why);
        return;
    }
    self->up_ = true;
    self->saidDown_ = false;
    // With a channel set, the connection serves only the subscription, so neither onUp nor the
    // connected log line follows.
    if (!self->channel_.isEmpty()) {
        redisAsyncCommand(self->context_, &RedisLink::published, nullptr, "SUBSCRIBE %b",
                          self->channel_.constData(), size_t(self->channel_.size()));
        return;
    }
    self->log_("Redis at " + self->place() + " is connected: the list is shared");
    if (self->onUp) self->onUp();
}

void RedisLink::disconnected(const redisAsyncContext* context, int status) {
    auto* self = static_cast<RedisLink*>(context->data);
    if (self->closing_) return;
    const QString why =
        status == REDIS_OK ? QStringLiteral("closed") : QString::fromUtf8(context->errstr);
    self->release();
    self->lost("connection lost: " + why);
}

bool RedisLink::command(const QList<QByteArray>& words, Answer answer) {
    // The kMaxWaiting cap bounds how many pending Answer objects stay allocated while replies lag.
    if (!up_ || !context_ || waiting_ >= kMaxWaiting) return false;
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const QByteArray& w : words) {
        argv.push_back(w.constData());
        lengths.push_back(size_t(w.size()));
    }
    // The answer is held on the heap so it outlives this call. answered() takes it back into a
    // unique_ptr and frees it in every case.
    auto* data = new Answer(std::move(answer));
    if (redisAsyncCommandArgv(context_, &RedisLink::answered, data, int(argv.size()), argv.data(),
                              lengths.data()) != REDIS_OK) {
        // The command was not queued, so the callback data is freed here instead of in answered().
        delete data;
        return false;
    }
    ++waiting_;
    return true;
}

void RedisLink::answered(redisAsyncContext* context, void* reply, void* data) {
    auto* self = static_cast<RedisLink*>(context->data);
    const std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    --self->waiting_;
    // An empty Answer, which is the default, simply discards the reply. A dropped connection
    // reaches the answer as a null reply.
    if (self->closing_ || !*answer) return;
    (*answer)(static_cast<const redisReply*>(reply));
}

void RedisLink::subscribe(const QByteArray& channel,
                          std::function<void(const QByteArray& message)> onPublished) {
    channel_ = channel;
    onPublished_ = std::move(onPublished);
}

// Every message of the subscription comes here, with no data of its own to free.
void RedisLink::published(redisAsyncContext* context, void* reply, void* /*data*/) {
    auto* self = static_cast<RedisLink*>(context->data);
    const auto* r = static_cast<const redisReply*>(reply);
    // Pub/sub replies are three-element arrays. The SUBSCRIBE confirmation is one too, but its
    // kind is "subscribe", so only kind "message" passes. Messages over 1024 bytes are dropped.
    if (self->closing_ || !r || r->type != REDIS_REPLY_ARRAY || r->elements != 3) return;
    const redisReply* kind = r->element[0];
    const redisReply* message = r->element[2];
    if (kind->type != REDIS_REPLY_STRING ||
        QByteArray(kind->str, qsizetype(kind->len)) != "message" ||
        message->type != REDIS_REPLY_STRING || message->len > 1024)
        return;
    if (self->onPublished_) self->onPublished_(QByteArray(message->str, qsizetype(message->len)));
}
