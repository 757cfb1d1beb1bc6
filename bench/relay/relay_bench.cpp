// What a TURN relay adds to a player's round trip: a small message to the host
// and back, on loopback, straight to the host's port and through a real coturn
// (the host's side of it a handed-over TCP allocation connection).
//   relay_bench [ROUND_TRIPS]   prints one line of key=value pairs
// Run it as root in a network of its own: coturn listens on 127.0.0.1:3478.
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "net/tsock.h"
#include "net/turnrelay.h"
#include "tests/support/coturn.h"
#include "tests/support/eventloop.h"

namespace {

const QByteArray kMessage(64, 'q');  // a chat line's size

// Round trips of kMessage from `player` to an echoing `host` handle, in µs.
std::vector<double> roundTrips(QTcpSocket& player, int hostFd, int n) {
    TSock host;
    host.OnRead = [](TSock* s, int) { s->Send(s->Receive()); };
    host.adoptHandle(hostFd);
    std::vector<double> us;
    QByteArray back;
    QElapsedTimer t;
    QEventLoop loop;
    QObject::connect(&player, &QTcpSocket::readyRead, [&] {
        back += player.readAll();
        if (back.size() < kMessage.size()) return;
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
        back.clear();
        if (int(us.size()) == n) return loop.quit();
        t.start();
        player.write(kMessage);
    });
    t.start();
    player.write(kMessage);
    loop.exec();
    player.disconnect();
    return us;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int fail(const char* why) {
    std::fprintf(stderr, "relay_bench: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;

    // Straight: the host's listener accepts the player.
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost, 0)) return fail("cannot listen");
    QTcpSocket direct;
    direct.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    if (!testsupport::waitUntil([&] { return listener.hasPendingConnections(); }))
        return fail("no direct connection");
    QTcpSocket* accepted = listener.nextPendingConnection();
    const int directFd = ::dup(int(accepted->socketDescriptor()));
    accepted->abort();
    const std::vector<double> straight = roundTrips(direct, directFd, n);

    // Through the relay.
    testsupport::Coturn coturn(600);
    QString why;
    if (!coturn.start(&why)) return fail(qPrintable(why));
    const auto [user, password] =
        testsupport::Coturn::credentials("bench", QDateTime::currentSecsSinceEpoch() + 3600);
    TurnRelay relay("127.0.0.1", testsupport::Coturn::kPort, user, password);
    int relayedFd = -1;
    relay.onPeer = [&](int fd, const QHostAddress&, quint16) { relayedFd = fd; };
    relay.permit(QHostAddress::LocalHost);
    QElapsedTimer allocating;
    allocating.start();
    relay.start();
    if (!testsupport::waitUntil([&] { return relay.isAllocated(); })) return fail("no allocation");
    const qint64 allocateMs = allocating.elapsed();
    QTcpSocket player;
    QElapsedTimer binding;
    binding.start();
    player.connectToHost(relay.relayedAddress().host, relay.relayedAddress().port);
    if (!testsupport::waitUntil([&] { return relayedFd >= 0; }))
        return fail("no relayed connection");
    const qint64 bindMs = binding.elapsed();
    const std::vector<double> relayed = roundTrips(player, relayedFd, n);

    std::printf(
        "n=%d direct_us=%.0f relayed_us=%.0f added_us=%.0f relayed_p99_us=%.0f "
        "allocate_ms=%lld connect_to_handover_ms=%lld\n",
        n, median(straight), median(relayed), median(relayed) - median(straight),
        [&] {
            std::vector<double> v = relayed;
            std::sort(v.begin(), v.end());
            return v[v.size() * 99 / 100];
        }(),
        static_cast<long long>(allocateMs), static_cast<long long>(bindMs));
    return 0;
}
