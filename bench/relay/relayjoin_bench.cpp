// How long a player waits to sit at a relayed table: from `quivelo-bot --link` with
// the lobby's code link to the host's "logged in", through the real lobby, its
// permit and coturn. The host's own port is closed to the lobby by a firewall rule,
// so the lobby offers its relay as it would to a home no router forwards.
//   relayjoin_bench BIN_DIR [JOINS]   prints one line of key=value pairs
// Run it as root in a network of its own: coturn listens on 127.0.0.1:3478.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/support/coturn.h"
#include "tests/support/eventloop.h"

namespace {

int fail(const QString& why) {
    std::fprintf(stderr, "relayjoin_bench: %s\n", qPrintable(why));
    return 1;
}

// A program's merged output so far.
QString said(QProcess& p, QString& kept) {
    kept += QString::fromUtf8(p.readAll());
    return kept;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return fail("usage: relayjoin_bench BIN_DIR [JOINS]");
    const QString bin = argv[1];
    const int joins = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    testsupport::Coturn coturn(600);
    QString why;
    if (!coturn.start(&why)) return fail(why);
    QTemporaryDir dir;
    QFile secret(dir.filePath("secret"));
    if (!secret.open(QIODevice::WriteOnly)) return fail("cannot write the secret");
    secret.write(testsupport::Coturn::kSecret);
    secret.close();

    QProcess lobby, host;
    QString lobbyOut, hostOut;
    for (QProcess* p : {&lobby, &host})
        p->setProcessChannelMode(QProcess::MergedChannels);
    lobby.start(bin + "/quivelo-lobby", {"--port", "7774", "--allow-private", "--turn", "127.0.0.1",
                                         "--turn-secret-file", secret.fileName()});
    if (!testsupport::waitUntil([&] { return said(lobby, lobbyOut).contains("listening"); }))
        return fail("the lobby did not start: " + lobbyOut);
    if (std::system("nft add table inet relayjoin && nft add chain inet relayjoin in "
                    "'{ type filter hook input priority 0; }' && "
                    "nft add rule inet relayjoin in tcp dport 7790 drop") != 0)
        return fail("cannot close the host's port with nft");
    host.start(bin + "/quivelo-host",
               {"--port", "7790", "--no-announce", "--private", "--lobby", "127.0.0.1:7774"});
    const QRegularExpression relayed("join through the lobby's relay: (\\S+)\n");
    if (!testsupport::waitUntil([&] { return relayed.match(said(host, hostOut)).hasMatch(); },
                                20000))
        return fail("the table was not relayed: " + hostOut);
    const QString link = relayed.match(hostOut).captured(1);

    std::vector<qint64> ms;
    for (int i = 0; i < joins; ++i) {
        const QString name = "Bench" + QString::number(i);
        QProcess bot;
        QElapsedTimer t;
        t.start();
        bot.start(bin + "/quivelo-bot", {"--link", link, "--name", name});
        if (!testsupport::waitUntil(
                [&] { return said(host, hostOut).contains(name + " logged in"); }, 15000))
            return fail("a player was not seated: " + hostOut);
        ms.push_back(t.elapsed());
        bot.terminate();
        bot.waitForFinished();
    }
    std::sort(ms.begin(), ms.end());
    std::printf("joins=%d join_to_seated_median_ms=%lld join_to_seated_worst_ms=%lld\n", joins,
                static_cast<long long>(ms[ms.size() / 2]), static_cast<long long>(ms.back()));
    host.terminate();
    lobby.terminate();
    host.waitForFinished();
    lobby.waitForFinished();
    return 0;
}
