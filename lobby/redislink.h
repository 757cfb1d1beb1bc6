#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

struct redisAsyncContext;
struct redisReply;
class RedisQtAdapter;

// One connection to Redis on the event loop (hiredis's asynchronous API and its Qt
// adapter): the name is looked up without blocking, a lost connection is said once
// and tried again every few seconds, and at most kMaxWaiting commands await answers.
class RedisLink {
  public:
    static constexpr int kMaxWaiting = 20000;
    static constexpr int kRetryMs = 2000;

    struct Place {
        QString host;
        quint16 port = 6379;
    };
    // redis://HOST[:PORT] (an IPv6 address in brackets); nothing for anything else.
    static std::optional<Place> parseUrl(const QString& url);

    RedisLink(const QString& host, quint16 port, std::function<void(const QString&)> log);
    ~RedisLink();
    RedisLink(const RedisLink&) = delete;
    RedisLink& operator=(const RedisLink&) = delete;

    void open();
    bool isUp() const { return up_; }
    QString place() const;

    // The answer, or nullptr when the connection dropped before it came.
    using Answer = std::function<void(const redisReply* reply)>;
    // False, and nothing sent, while the connection is down or too many wait.
    bool command(const QList<QByteArray>& words, Answer answer = {});

    // Each time the connection comes up.
    std::function<void()> onUp;

    // Subscribes to `channel` each time the connection comes up; the connection
    // then carries nothing else. Each message published there comes to `onPublished`.
    void subscribe(const QByteArray& channel,
                   std::function<void(const QByteArray& message)> onPublished);

  private:
    void connectTo(const QString& address);
    void lost(const QString& why);
    void release();
    static void connected(const redisAsyncContext* context, int status);
    static void disconnected(const redisAsyncContext* context, int status);
    static void answered(redisAsyncContext* context, void* reply, void* data);
    static void published(redisAsyncContext* context, void* reply, void* data);

    QString host_;
    quint16 port_;
    std::function<void(const QString&)> log_;
    redisAsyncContext* context_ = nullptr;
    RedisQtAdapter* adapter_ = nullptr;
    QTimer retry_;
    int waiting_ = 0;
    QByteArray channel_;
    std::function<void(const QByteArray&)> onPublished_;
    int lookup_ = -1;
    bool up_ = false;
    bool saidDown_ = false;
    bool closing_ = false;
};
