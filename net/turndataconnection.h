#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "net/turnmessage.h"

class QSocketNotifier;

namespace turn {

// What signs a request to the relay after its first refusal told realm and nonce.
struct Credentials {
    QString user;
    QString realm;
    QByteArray nonce;
    QByteArray key;  // longTermKey(user, realm, password)
};

// One peer's connection through the relay (RFC 6062): a new TCP connection to the
// relay, bound to the peer's connection by its id. Once bound it is a plain byte
// pipe to the peer, and its handle goes to the owner. Reads the bind's answer no
// further than its end, so the peer's first bytes stay in the socket for the taker.
class DataConnection : public QObject {
    Q_OBJECT
  public:
    static constexpr int kBindLimitMs = 10 * 1000;

    DataConnection(const Address& relay, std::uint32_t connectionId, const Address& peer,
                   const Credentials& credentials, QObject* parent = nullptr);
    ~DataConnection() override;

    void start();
    const Address& peer() const { return peer_; }

    // Exactly one of these, once; after it the object may be deleted. `bound` hands
    // over the connected handle: the taker closes it.
    std::function<void(int fd)> onBound;
    std::function<void(const QString& why)> onFailed;

  private:
    void sendBind();
    void readable();
    void writable();
    void finish(const QString& failure);
    void closeHandle();

    Address relay_;
    std::uint32_t connectionId_;
    Address peer_;
    Credentials credentials_;
    int fd_ = -1;
    bool connecting_ = true;
    QByteArray output_, input_, requestId_;
    std::unique_ptr<QSocketNotifier> readNotifier_, writeNotifier_;
    QTimer limit_;
};

}  // namespace turn
