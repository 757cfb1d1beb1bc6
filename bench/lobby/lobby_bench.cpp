// The lobby with many tables: how long its answer to a listing takes with the
// tables in memory (the lobby's default store), and how much memory a real lobby
// process takes for each table whose host stays connected.
//   lobby_bench QUIVELO-LOBBY [LISTED [CONNECTED]]   prints one line of key=value pairs
// Run it in a network of its own: the hosts connect from loopback addresses
// 127.0.x.y, eight from each.
#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "lobby/lobbyanswers.h"
#include "lobby/memorytablestore.h"

namespace {

const QString kName = "Friday night table number %1 at the club";

QHostAddress hostAddress(int i) {
    const int a = i / TableRegistry::kMaxTablesPerAddress;
    return QHostAddress(quint32((127u << 24) | ((a / 250) << 8) | (a % 250 + 2)));
}

// `n` reachable public tables, eight an address (the most allowed), each with a
// name of the longest kind and a moment of its own when it was last heard.
void fill(MemoryTableStore& store, int n) {
    for (int i = 0; i < n; ++i) {
        const TableStore::Announcement table{
            quint16(7775 + i % 8), false, {}, kName.arg(i, 5, 10, QChar('0'))};
        const auto owner = TableRegistry::Owner(i + 1);
        store.announce(owner, hostAddress(i), table, i, [](TableStore::Outcome) {});
        store.setReachable(owner, true);
        store.update(owner, i % 5, i % 6, i % 2, (i * 7919) % n);
    }
}

struct Listing {
    double medianMs = 0, worstMs = 0;
    qsizetype bytes = 0;
    double heapPerTable = 0;  // the store's own part of a table's memory
};

Listing timeListing(int n) {
    const size_t heapBefore = mallinfo2().uordblks;
    MemoryTableStore store;
    fill(store, n);
    Listing l;
    l.heapPerTable = double(mallinfo2().uordblks - heapBefore) / n;
    std::vector<double> ms;
    for (int r = 0; r < 51; ++r) {
        QElapsedTimer t;
        t.start();
        l.bytes = lobbyanswers::listing(store).size();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    l.medianMs = ms[ms.size() / 2];
    l.worstMs = ms.back();
    return l;
}

long residentKb(qint64 pid) {
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const auto m = QRegularExpression("VmRSS:\\s*(\\d+) kB").match(QString(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (done()) return true;
        if (t.elapsed() >= ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// A real lobby with `n` hosts connected, each with its table announced: its
// resident memory grown, in bytes a table; -1 when it did not take them all.
double memoryPerTable(const QString& lobbyBinary, int n) {
    QProcess lobby;
    lobby.start(lobbyBinary, {"--port", "0", "--allow-private"});
    QRegularExpressionMatch port;
    if (!waitFor(
            [&] {
                port = QRegularExpression("listening on port (\\d+)")
                           .match(QString(lobby.readAllStandardOutput()));
                return port.hasMatch();
            },
            5000))
        return -1;
    waitFor([] { return false; }, 300);
    const long before = residentKb(lobby.processId());

    std::vector<std::unique_ptr<QTcpSocket>> hosts;
    int listed = 0;
    for (int i = 0; i < n; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        QTcpSocket* raw = s.get();
        raw->bind(hostAddress(i));
        QObject::connect(raw, &QTcpSocket::readyRead, [raw, i, &listed] {
            const QByteArray got = raw->readAll();
            if (got.contains("LOBBY_hello+"))
                raw->write("LOBBY_announce+9+private++" + kName.arg(i, 5, 10, QChar('0')).toUtf8() +
                           "\xff");
            if (got.contains("LOBBY_code+")) ++listed;
        });
        raw->connectToHost(QHostAddress::LocalHost, quint16(port.captured(1).toUInt()));
        hosts.push_back(std::move(s));
        if (i % 100 == 99) waitFor([&] { return listed > i - 100; }, 10000);
    }
    if (!waitFor([&] { return listed == n; }, 30000)) {
        std::fprintf(stderr, "lobby_bench: %d of %d tables listed; the lobby said: %s\n", listed, n,
                     lobby.readAllStandardError().right(500).constData());
        return -1;
    }
    waitFor([] { return false; }, 500);
    const long after = residentKb(lobby.processId());
    lobby.kill();
    lobby.waitForFinished();
    return double(after - before) * 1024 / n;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lobby_bench QUIVELO-LOBBY [LISTED [CONNECTED]]\n");
        return 2;
    }
    const int listed = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    const int connected = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2000;

    const Listing l = timeListing(listed);
    const double perTable = memoryPerTable(argv[1], connected);
    if (perTable < 0) {
        std::fprintf(stderr, "lobby_bench: the lobby did not take %d tables\n", connected);
        return 1;
    }
    std::printf(
        "tables=%d listing_median_ms=%.2f listing_worst_ms=%.2f answer_bytes=%lld "
        "store_heap_per_table_b=%.0f connected=%d memory_per_table_b=%.0f\n",
        listed, l.medianMs, l.worstMs, static_cast<long long>(l.bytes), l.heapPerTable, connected,
        perTable);
    return 0;
}
