#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

class QSocketNotifier;
class TSock;

namespace web {

// Holds each new connection on the game port until its first bytes say what it
// is: a browser's request goes to the web side; anything else, or silence for the
// short wait, makes it a game connection, greeted as ever. It only peeks, so the
// side that takes a connection reads it whole.
class ConnectionSorter : public QObject {
    Q_OBJECT
  public:
    static constexpr int kWaitMs = 300;     // a browser has spoken by then
    static constexpr int kRecheckMs = 20;   // for a request line arriving in pieces
    static constexpr int kMaxWaiting = 64;  // past it the oldest is taken for a game client

    // `game` gets the socket back with its handle; `web` gets the bare handle.
    ConnectionSorter(std::function<void(TSock*, const QString&)> game,
                     std::function<void(int fd, const QString&)> web, QObject* parent = nullptr);
    ~ConnectionSorter() override;

    void sort(TSock* sock, const QString& peerAddress);
    int waiting() const { return int(waiting_.size()); }

  private:
    struct Waiting {
        TSock* sock;
        int fd;
        QString address;
        QDeadlineTimer deadline;
        std::unique_ptr<QSocketNotifier> notifier;  // off once some bytes wait
    };
    void look(int fd);
    void recheck();
    // Decides by what has arrived; false while it is too early to say.
    bool decide(Waiting& w, bool waitOver);

    std::function<void(TSock*, const QString&)> game_;
    std::function<void(int, const QString&)> web_;
    std::deque<Waiting> waiting_;
    QTimer recheck_;
};

}  // namespace web
