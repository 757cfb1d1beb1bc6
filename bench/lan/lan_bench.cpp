// From a host's start to its table listed by a finder on the same network: starts
// a real quivelo-host beside a running finder, times until the table shows, stops
// the host (its close takes the table off the list), and does it again.
//   lan_bench [path/to/quivelo-host] [runs]
// Prints "n=.. median=.. worst=.." in milliseconds. Run it in a network namespace
// of its own with a multicast-capable interface up (scripts/bench makes one).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "net/lanfinder.h"

namespace {

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString program = argc > 1 ? argv[1] : app.applicationDirPath() + "/quivelo-host";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    LanFinder finder;
    if (!finder.start()) {
        std::fprintf(stderr, "lan_bench: the finder cannot listen\n");
        return 1;
    }
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        QProcess host;
        host.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        host.start(program, {"--port", "0"});
        if (!waitFor([&] { return !finder.tables().empty(); }, 5000)) {
            std::fprintf(stderr, "lan_bench: the table was not found within 5 s\n");
            return 1;
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        host.terminate();
        host.waitForFinished(3000);
        if (!waitFor([&] { return finder.tables().empty(); }, 11000)) {
            std::fprintf(stderr, "lan_bench: the stopped host's table stayed listed\n");
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("n=%zu median=%.1f worst=%.1f\n", ms.size(), ms[ms.size() / 2], ms.back());
    return 0;
}
