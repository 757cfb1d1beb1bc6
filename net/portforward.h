#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>

#include "net/routerforward.h"

class QThread;
class RouterWorker;

// Keeps the game's TCP port forwarded by the home router while a table is hosted:
// asks once, renews the lease, finds the router again when a renewal fails, and
// removes the forwarding when it goes. The router is talked to on a worker thread
// of its own, which touches nothing else and reports back through a queued signal,
// so no window, game or host waits on it.
class PortForward : public QObject {
    Q_OBJECT
  public:
    // Lost: it was open, and the router no longer forwards the port.
    enum class State { Asking, Open, Failed, Lost };
    // The player hears how it went within 10 s, however slow the router.
    static constexpr int kReportMs = 9000;
    // How often the router is asked whether it still holds the forwarding, and
    // whether the clock jumped (the machine slept) since the last look.
    static constexpr int kCheckMs = 30 * 1000;
    static constexpr qint64 kClockJumpMs = 20 * 1000;
    // A router's very short lease does not make us spin.
    static constexpr int kMinRenewMs = 2 * 1000;
    static constexpr int kCloseWaitMs = 8000;  // for the removal, at the end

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
    void check();

    std::uint16_t port_;
    State state_ = State::Asking;
    router::Forwarding held_;
    QThread* thread_ = nullptr;
    RouterWorker* worker_ = nullptr;
    QTimer deadline_, renewal_, check_;
    QElapsedTimer sinceCheck_;
    qint64 wallAtCheck_ = 0;
};

// Runs the router's blocking calls on its own thread, one after the other, and
// keeps what it holds there so that the last removal takes whatever was made.
class RouterWorker : public QObject {
    Q_OBJECT
  public:
    // Makes or renews the forwarding; when a renewal fails, looks for the router
    // again as at first, since it may have restarted or this machine moved.
    void open(std::uint16_t port);
    // Renews at once when the router's outside address changed or it stopped answering.
    void check(std::uint16_t port);
    // Removes what is held and ends the thread's loop, in one step, so nothing
    // queued can come between the two.
    void finish();
    // From any thread: a request under way makes nothing new.
    void stop() { stop_ = true; }

  signals:
    void opened(const router::Forwarding& f);

  private:
    router::Forwarding held_;
    std::atomic<bool> stop_ = false;
};
