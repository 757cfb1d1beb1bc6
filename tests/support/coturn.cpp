/*
 * Runs coturn as a child process for tests and supplies matching credentials. enterPrivateNetwork
 * moves the test process into a fresh network namespace with loopback up. start writes a config
 * file into a temporary directory, launches turnserver either directly or through ip netns exec,
 * and polls until the process either exits or accepts a TCP connection. log reads the server's log
 * file from the same directory. kill stops the process and is also run by the destructor.
 */
#include "tests/support/coturn.h"

#include <sched.h>
#include <unistd.h>

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTcpSocket>
#include <cstdlib>

#include "tests/support/eventloop.h"

namespace testsupport {

bool enterPrivateNetwork() {
    // Short-circuit order matters here: unshare is tried only as root, and loopback is raised only
    // inside the new namespace.
    return ::geteuid() == 0 && ::unshare(CLONE_NEWNET) == 0 &&
           std::system("ip link set lo up") == 0;
}

Coturn::Coturn(int lifetimeS) : lifetimeS_(lifetimeS) {}

Coturn::Coturn(const QString& address, const QString& netns, int lifetimeS)
    : address_(address), netns_(netns), lifetimeS_(lifetimeS) {}

bool Coturn::listening() const {
    if (netns_.isEmpty()) {
        QTcpSocket probe;
        probe.connectToHost(address_, kPort);
        return probe.waitForConnected(100);
    }
    const QString probe = QString("ip netns exec %1 bash -c 'exec 3<>/dev/tcp/%2/%3' 2>/dev/null")
                              .arg(netns_, address_)
                              .arg(kPort);
    return std::system(qPrintable(probe)) == 0;
}

Coturn::~Coturn() {
    kill();
}

bool Coturn::start(QString* why) {
    const QString conf = dir_.filePath("turnserver.conf");
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // QString::arg fills the lowest-numbered placeholders first, so the calls map as kPort to %1,
    // secret to %2, realm to %3, lifetime to %4, pid file to %5, user database to %6, log to %7
    // and address to %8. stale-nonce=3 makes nonces expire after 3 s.
    f.write(QString("listening-ip=%8\n"
                    "listening-port=%1\n"
                    "relay-ip=%8\n"
                    "min-port=49152\n"
                    "max-port=49300\n"
                    "use-auth-secret\n"
                    "static-auth-secret=%2\n"
                    "realm=%3\n"
                    "no-tls\nno-dtls\nno-cli\n"
                    "allow-loopback-peers\n"
                    "no-multicast-peers\n"
                    "max-allocate-lifetime=%4\n"
                    "stale-nonce=3\n"
                    "verbose\nsimple-log\nlog-file=%7\n"
                    "pidfile=%5\nuserdb=%6\n")
                .arg(kPort)
                .arg(kSecret, kRealm)
                .arg(lifetimeS_)
                .arg(dir_.filePath("pid"), dir_.filePath("users.sqlite"), dir_.filePath("turn.log"),
                     address_)
                .toUtf8());
    f.close();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    if (netns_.isEmpty())
        process_.start("turnserver", {"-c", conf});
    else
        process_.start("ip", {"netns", "exec", netns_, "turnserver", "-c", conf});
    // The wait ends early if the process dies, so a quick failure is seen without waiting the full
    // 10 s.
    const bool up =
        waitUntil([&] { return process_.state() == QProcess::NotRunning || listening(); }, 10000);
    // Checking that the process is still running tells a server that started apart from one that
    // exited.
    if (up && process_.state() == QProcess::Running) return true;
    if (why) *why = "turnserver did not start:\n" + log();
    return false;
}

void Coturn::kill() {
    // Returns at once if the process is not running, so the destructor can call it after a test
    // already has.
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

QString Coturn::log() const {
    QFile f(dir_.filePath("turn.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

std::pair<QString, QString> Coturn::credentials(const QString& name, qint64 expiryUnix,
                                                const QByteArray& secret) {
    const QString user = QString::number(expiryUnix) + ':' + name;
    const QByteArray mac =
        QMessageAuthenticationCode::hash(user.toUtf8(), secret, QCryptographicHash::Sha1);
    return {user, QString::fromLatin1(mac.toBase64())};
}

}  // namespace testsupport
