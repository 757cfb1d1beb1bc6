#pragma once

#include <QObject>
#include <optional>

#include "net/landatagram.h"
#include "net/lansockets.h"
#include "net/lantables.h"

namespace lan {

// The identifier of the tables this copy of the program announces: random, never 0,
// the same for the program's whole run, so its own table can be told in a list.
std::uint64_t ownTableId();

// Whether the table heard at `address` is one this copy announces: its identifier,
// a port this copy announces it on, and an address of this machine. Anybody who
// heard the identifier can copy it, but not the rest.
bool isOwnTable(const QString& address, const Table& table);

}  // namespace lan

// A host's voice on the local network: it announces its table to the groups when
// told, answers finders' questions, and says the table closed when it goes.
class LanAnnouncer : public QObject {
    Q_OBJECT
  public:
    explicit LanAnnouncer(QObject* parent = nullptr);
    ~LanAnnouncer() override;  // announces the close

    // Binds the discovery port; false when it cannot (the host plays on unannounced).
    bool start(quint16 port = lan::kPort);
    void announce(const lan::Table& table);
    void close();

    int answered() const { return answered_; }
    int unanswered() const { return unanswered_; }

  private:
    void received(const QByteArray& datagram, const QHostAddress& sender, quint16 port);
    void forgetOwnPort();

    lan::LanSockets sockets_;
    lan::AnswerGate gate_;
    std::optional<lan::Table> table_;
    int answered_ = 0;
    int unanswered_ = 0;
};
