#pragma once

#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>

class TableStore;

// One browser's request to the lobby: its head is read (at most 8 KiB, within
// 10 s), answered from the registry, and the connection closes.
class LobbyVisit {
  public:
    static constexpr int kHeadWaitMs = 10000;

    LobbyVisit(std::unique_ptr<QTcpSocket> socket, const TableStore& registry);
    ~LobbyVisit();

    // Once, on a later pass of the event loop, when the visit is over.
    std::function<void()> onDone;

  private:
    void read();
    void answer(const QByteArray& bytes);
    void done();

    std::unique_ptr<QTcpSocket> socket_;
    const TableStore& registry_;
    QTimer wait_;
    bool answered_ = false;
    bool done_ = false;
};
