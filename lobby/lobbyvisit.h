#pragma once

#include <QHostAddress>
#include <QString>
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
    // Asks the host of the relayed table `code` to let the browser at `from` in;
    // `answer` gets "" when it does, else why not in words.
    using Answer = std::function<void(const QString& why)>;
    std::function<void(const QString& code, const QHostAddress& from, Answer answer)> askPermit;

  private:
    void read();
    void answer(const QByteArray& bytes);
    void done();

    std::unique_ptr<QTcpSocket> socket_;
    const TableStore& registry_;
    QTimer wait_;
    bool answered_ = false;
    bool asking_ = false;
    bool done_ = false;
};
