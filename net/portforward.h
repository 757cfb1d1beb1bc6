#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

#include "net/routerforward.h"

class QThread;
class RouterWorker;

// Keeps the game's TCP port forwarded by the home router while a table is hosted:
// asks once, renews the lease, and removes the forwarding when it goes. The router
// is talked to on a worker thread of its own, which touches nothing else and
// reports back through a queued signal, so no window, game or host waits on it.
class PortForward : public QObject {
    Q_OBJECT
  public:
    enum class State { Asking, Open, Failed };
    // The player hears how it went within 10 s, however slow the router.
    static constexpr int kReportMs = 9000;
    static constexpr int kRetryMs = 5 * 60 * 1000;  // after a renewal that failed
    static constexpr int kMinRenewMs = 60 * 1000;
    static constexpr int kCloseWaitMs = 4000;  // for the removal, at the end

    explicit PortForward(std::uint16_t port, QObject* parent = nullptr);
    ~PortForward() override;

    State state() const { return state_; }
    const router::Forwarding& forwarding() const { return held_; }
    // quivelo://ADDRESS[:PORT] when friends on the internet can use it, else empty.
    QString link() const;
    // What the player reads of it: the link, or why there is none; empty while asking.
    QString report() const;

  signals:
    void reported(const QString& line);

  private:
    void opened(const router::Forwarding& f);
    void ask();

    std::uint16_t port_;
    State state_ = State::Asking;
    router::Forwarding held_;
    QThread* thread_ = nullptr;
    RouterWorker* worker_ = nullptr;
    QTimer deadline_, renewal_;
};

// Runs the router's blocking calls on its own thread, one after the other, and
// keeps what it holds there so that the last removal takes whatever was made.
class RouterWorker : public QObject {
    Q_OBJECT
  public:
    void open(std::uint16_t port);
    void close();

  signals:
    void opened(const router::Forwarding& f);

  private:
    router::Forwarding held_;
};
