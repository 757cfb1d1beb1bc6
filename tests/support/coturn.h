#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <utility>

namespace testsupport {

// Moves this process into a network namespace of its own with the loopback up,
// so fixed ports and extra loopback addresses (127.0.0.2, …) are ours alone.
// False when that is not allowed (not root).
bool enterPrivateNetwork();

// Debian's coturn as a child process on 127.0.0.1, with credentials as the lobby
// makes them (use-auth-secret) and allocations that last `lifetimeS` seconds.
class Coturn {
  public:
    static constexpr quint16 kPort = 3478;
    static constexpr const char* kSecret = "test-secret";
    static constexpr const char* kRealm = "quivelo.test";

    explicit Coturn(int lifetimeS = 4);
    // Listening and relaying at `address` inside the network namespace `netns`
    // instead of on this process's loopback.
    Coturn(const QString& address, const QString& netns, int lifetimeS);
    ~Coturn();
    // Starts it and waits until it listens; false (with its log in `why`) if not.
    bool start(QString* why);
    void kill();
    QString log() const;

    // User "EXPIRY:name" and password base64(HMAC-SHA1(secret, user)).
    static std::pair<QString, QString> credentials(const QString& name, qint64 expiryUnix,
                                                   const QByteArray& secret = kSecret);

  private:
    bool listening() const;

    QString address_ = "127.0.0.1";
    QString netns_;
    int lifetimeS_;
    QTemporaryDir dir_;
    QProcess process_;
};

}  // namespace testsupport
