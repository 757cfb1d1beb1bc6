// browser_bench QUIVELO_HOST SITE_QRC RUNS
// What a browser meets at a table, against a real host on loopback:
//   bytes=   the web client's files on the wire, each fetched as a browser asks
//            (deflate accepted), every file the site's resource list names;
//   median= worst=  ms from the page's request to the seat announced, fetching the
//            page, its files on one kept connection, then the WebSocket and login;
//   seat_kb= the host's resident memory for each further browser seat (eight seated).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "hostchild.h"
#include "tests/support/eventloop.h"

namespace {

using testsupport::spin;
using testsupport::waitUntil;

// One GET on a kept connection; the bytes of the whole answer, or -1.
qint64 get(QTcpSocket& s, const QString& path) {
    s.write("GET " + path.toUtf8() +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip, deflate\r\n\r\n");
    QByteArray got;
    qsizetype headEnd = -1, length = -1;
    const bool ok = waitUntil([&] {
        got += s.readAll();
        if (headEnd < 0 && (headEnd = got.indexOf("\r\n\r\n")) >= 0) {
            const auto m =
                QRegularExpression("(?i)content-length: *(\\d+)").match(got.left(headEnd));
            if (!m.hasMatch() || !got.startsWith("HTTP/1.1 200")) return true;
            length = m.captured(1).toLongLong();
        }
        return headEnd >= 0 && got.size() >= headEnd + 4 + length;
    });
    return ok && length >= 0 ? got.size() : -1;
}

// A browser seated: the WebSocket open and its own arrival announced.
std::unique_ptr<QWebSocket> seat(quint16 port, const QString& name) {
    auto ws = std::make_unique<QWebSocket>();
    QStringList got;
    QObject::connect(ws.get(), &QWebSocket::textMessageReceived,
                     [&got](const QString& m) { got << m; });
    ws->open(QUrl(QString("ws://127.0.0.1:%1/play").arg(port)));
    int s = 0;
    if (!waitUntil([&] {
            for (const QString& m : got)
                if (m.startsWith("CMD_sendlogininfo+")) s = m.section('+', 1).toInt();
            return s > 0;
        }))
        return nullptr;
    ws->sendTextMessage(QString("CMD_logininfo+%1+2.0.10+%2").arg(s).arg(name));
    const QString mine = QString("CMD_newplayerinfo+%1+").arg(s);
    if (!waitUntil([&] {
            return got.filter(QRegularExpression("^" + QRegularExpression::escape(mine))).size() >
                   0;
        }))
        return nullptr;
    ws->disconnect();
    return ws;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: browser_bench QUIVELO_HOST SITE_QRC RUNS\n");
        return 2;
    }
    QFile qrc(argv[2]);
    if (!qrc.open(QIODevice::ReadOnly)) return 1;
    QStringList files;
    const QString list = QString::fromUtf8(qrc.readAll());
    QRegularExpression entry("<file(?: alias=\"([^\"]+)\")?>([^<]+)</file>");
    for (auto it = entry.globalMatch(list); it.hasNext();) {
        const auto m = it.next();
        files << "/" + (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
    }
    HostChild host(argv[1]);
    if (!host.started()) return 1;
    const quint16 port = host.port();

    std::vector<double> ms;
    qint64 bytes = 0;
    for (int run = 0; run < std::max(1, atoi(argv[3])); ++run) {
        QElapsedTimer t;
        t.start();
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (!s.waitForConnected(3000)) return 1;
        qint64 sum = 0;
        for (const QString& f : QStringList{"/"} + files) {
            if (f == "/index.html") continue;  // that is "/"
            const qint64 n = get(s, f);
            if (n < 0) {
                std::fprintf(stderr, "browser_bench: %s did not load\n", qPrintable(f));
                return 1;
            }
            sum += n;
        }
        auto ws = seat(port, "Bench");
        if (!ws) return 1;
        ms.push_back(t.nsecsElapsed() / 1e6);
        bytes = sum;
        ws->close();
        waitUntil([&] { return ws->state() == QAbstractSocket::UnconnectedState; });
        spin(50);  // the host frees the seat
    }
    std::sort(ms.begin(), ms.end());

    spin(300);
    const long before = host.rssKb();
    std::vector<std::unique_ptr<QWebSocket>> seated;
    for (int i = 0; i < 8; ++i) {
        seated.push_back(seat(port, QString("Seat%1").arg(i)));
        if (!seated.back()) return 1;
    }
    spin(300);
    const long after = host.rssKb();
    std::printf("bytes=%lld files=%lld median=%.1f worst=%.1f n=%zu seat_kb=%ld\n",
                (long long)bytes, (long long)files.size(), ms[ms.size() / 2], ms.back(), ms.size(),
                (after - before) / 8);
    return 0;
}
