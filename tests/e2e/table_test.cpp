// A dedicated table with real programs, as players meet it: whoever sits in seat 1
// starts the game from the window's menu, a host that freezes is noticed and
// forgiven, and a player whose program died unseen comes back to his own seat.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "tests/e2e/program.h"
#include "tests/e2e/xdisplay.h"
#include "tests/support/eventloop.h"

using testsupport::spin;
using testsupport::waitUntil;

namespace {

QString tableLink(quint16 port) {
    return QString("quivelo://127.0.0.1:%1").arg(port);
}

// Counts the shown windows titled exactly "Quivelo" that belong to `p`'s process, from xdotool's
// one id per line; no output gives 0. A count of 2 means a box has opened over the table window.
int visibleWindows(XDisplay& x, const Program& p) {
    return int(x.xdotool({"search", "--onlyvisible", "--pid", QString::number(p.pid()), "--name",
                          "^Quivelo$"})
                   .split('\n', Qt::SkipEmptyParts)
                   .size());
}

// The local port of `pid`'s connection to `port`, from the socket table.
quint16 localPortOf(qint64 pid, quint16 port) {
    // -H drops the header, -t keeps TCP only, -n keeps ports numeric and -p adds the owning
    // process as "pid=N,", which the pattern below uses to pick `pid`'s line.
    QProcess ss;
    ss.start("ss", {"-Htnp", "state", "established", QString("( dport = :%1 )").arg(port)});
    ss.waitForFinished();
    const QRegularExpression line(
        QString("127\\.0\\.0\\.1:(\\d+)\\s+\\S+:%1\\s.*pid=%2,").arg(port).arg(pid));
    const QRegularExpressionMatch m = line.match(QString(ss.readAllStandardOutput()));
    // 0 when no line matches, which the caller asserts against.
    return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
}

}  // namespace

TEST(Table, SeatOneStartsFromTheMenuAndAFrozenHostIsNoticedThenForgiven) {
    XDisplay x;
    if (!x.ready()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs them)";
    Program host("quivelo-host"), ann("quivelo");
    const quint16 port = startHost(host);
    ASSERT_NE(port, 0);
    ann.setEnvironment("QT_QPA_PLATFORM", "xcb");
    ann.setEnvironment("DISPLAY", x.name());
    ann.start({"Ann", tableLink(port), "false"});
    const QString window = x.window("Quivelo", 30000);
    ASSERT_FALSE(window.isEmpty())
        << ann.errors().toStdString() << " on " << x.name().toStdString();
    ASSERT_TRUE(waitUntil([&] { return host.errors().contains("seat 1: Ann logged in"); }, 20000));

    x.xdotool({"windowfocus", "--sync", window});
    x.keys({"alt", "Down", "Return"});  // File, its first item: Start Game
    ASSERT_TRUE(waitUntil([&] { return host.errors().contains("seat 1 started a game"); }))
        << host.errors().toStdString();

    spin(11000);  // the host has answered a question by now
    ASSERT_EQ(visibleWindows(x, ann), 1);
    ::kill(pid_t(host.pid()), SIGSTOP);
    const bool noticed = waitUntil([&] { return visibleWindows(x, ann) == 2; }, 45000);
    ::kill(pid_t(host.pid()), SIGCONT);
    ASSERT_TRUE(noticed) << "\"The host is not answering.\" within 40 s";
    EXPECT_TRUE(waitUntil([&] { return visibleWindows(x, ann) == 1; }, 15000))
        << "the box goes when the host answers again";
    EXPECT_TRUE(ann.running());
}

TEST(Table, AProgramThatDiedUnseenComesBackToItsOwnSeat) {
    // Creating the table also checks that nftables works inside the private namespace.
    if (!enterPrivateNetwork() || shell("nft add table inet unseen") != 0)
        GTEST_SKIP() << "needs root, a network namespace and nftables";
    Program host("quivelo-host"), ann("quivelo-bot"), bob("quivelo");
    const quint16 port = startHost(host);
    ASSERT_NE(port, 0);
    ann.start({"--port", QString::number(port), "--name", "Ann", "--start", "n"});
    ASSERT_TRUE(waitUntil([&] { return ann.output().contains("Ann started a game"); }));
    bob.start({"Bob", tableLink(port), "false"});
    ASSERT_TRUE(waitUntil([&] { return host.errors().contains("seat 2: Bob logged in"); }, 20000));
    // Bob's program keeps its seat key in this file; the wait makes sure he has a key to offer
    // when he returns.
    const QString settings = QDir(bob.programDir()).filePath("vantlobby.ini");
    ASSERT_TRUE(waitUntil([&] {
        QFile f(settings);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("Seatkey=");
    })) << "the key is kept";

    // Bob's machine loses the network and his program dies: the host hears nothing.
    const quint16 bobPort = localPortOf(bob.pid(), port);
    ASSERT_NE(bobPort, 0);
    // A filter on the output hook, so that the packets dropped below are Bob's own outgoing ones.
    ASSERT_EQ(shell("nft add chain inet unseen out '{ type filter hook output priority 0; }'"), 0);
    // Dropping everything from Bob's local port means the close caused by SIGKILL never reaches
    // the host, which still holds seat 2 for him.
    ASSERT_EQ(shell(QString("nft add rule inet unseen out tcp sport %1 drop").arg(bobPort)), 0);
    ::kill(pid_t(bob.pid()), SIGKILL);
    ASSERT_TRUE(bob.waitForExit(5000));

    // Bob reconnects under the same name; the host first seats the new connection at seat 3 and
    // then moves it back to seat 2.
    bob.start({"Bob", tableLink(port), "false"});
    ASSERT_TRUE(waitUntil([&] {
        return host.errors().contains("seat 3: Bob comes back to seat 2");
    })) << host.errors().toStdString();
    EXPECT_TRUE(host.errors().contains("seat 2: Bob is back on a new connection"));
    // Two logins on seat 2: the first connection and the one after his return.
    EXPECT_TRUE(waitUntil([&] { return host.errors().count("seat 2: Bob logged in") == 2; }));
    // No second "Bob" was made up under a numbered name.
    EXPECT_FALSE(host.errors().contains("Bob (3)"));
    EXPECT_FALSE(ann.output().contains("Bob (3)"));
    EXPECT_FALSE(host.errors().contains("seat 2: Bob left")) << "nobody saw him go";
}
