#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

#include "net/lansockets.h"
#include "net/lantables.h"

// Finds the tables on the local network while it runs: it hears hosts' announcements
// on the discovery port and asks every two seconds or so from a port of its own,
// keeps at most 100 tables and forgets one not heard from in 10 s.
class LanFinder : public QObject {
    Q_OBJECT
  public:
    static constexpr int kTickMs = 500;
    static constexpr int kAskMinMs = 1500, kAskMaxMs = 2500;

    explicit LanFinder(QObject* parent = nullptr);
    ~LanFinder() override;

    // Starts listening and asks at once; false when no socket could bind.
    bool start(quint16 port = lan::kPort);
    void stop();
    bool running() const { return tick_.isActive(); }

    const std::vector<lan::FoundTable>& tables() const { return tables_.tables(); }
    // Datagrams that were not a table, a close or a question: out of shape, too
    // large, or from a network this machine is not attached to.
    int dropped() const;

  signals:
    void changed();

  private:
    void received(const QByteArray& datagram, const QHostAddress& sender);
    void ask();
    void tickTimer();

    std::unique_ptr<lan::LanSockets> listen_;
    std::unique_ptr<lan::LanSockets> ask_;
    lan::TableList tables_;
    QTimer tick_;
    std::int64_t nextAskMs_ = 0;
    int dropped_ = 0;
    int refused_ = 0;  // by sockets since closed
};
