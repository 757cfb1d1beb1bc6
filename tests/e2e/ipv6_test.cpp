// The programs over IPv6: between two machines, and on a machine without IPv6
// whose host names also carry IPv6 addresses.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/e2e/program.h"
#include "tests/support/eventloop.h"

using testsupport::waitUntil;

namespace {

// Two network namespaces joined by a cable: the host's machine at fd77::1 and the
// guest's at fd77::2, nothing else on their network.
class TwoMachines {
  public:
    // Names carry the process id, so pid 4242 gives namespaces v6h4242 and v6g4242 and cable ends
    // v6a4242 and v6b4242. ready_ is true only if every command succeeds; the && chain stops at
    // the first failure.
    TwoMachines()
        : host_(QString("v6h%1").arg(::getpid())), guest_(QString("v6g%1").arg(::getpid())) {
        ready_ = shell(QString("ip netns add %1 && ip netns add %2").arg(host_, guest_)) == 0 &&
                 shell(QString("ip link add v6a%1 netns %2 type veth peer name v6b%1 netns %3")
                           .arg(::getpid())
                           .arg(host_, guest_)) == 0 &&
                 setUp(host_, QString("v6a%1").arg(::getpid()), "fd77::1") &&
                 setUp(guest_, QString("v6b%1").arg(::getpid()), "fd77::2");
    }
    // The ';' lets the second deletion run even if the first fails. Deleting a namespace also
    // removes the cable end inside it.
    ~TwoMachines() { shell(QString("ip netns del %1; ip netns del %2").arg(host_, guest_)); }
    bool ready() const { return ready_; }
    // A command prefix, so the program started after it runs inside the host's namespace through
    // ip netns exec.
    QStringList onHost() const { return {"ip", "netns", "exec", host_}; }
    QStringList onGuest() const { return {"ip", "netns", "exec", guest_}; }

  private:
    // Brings up loopback and the cable, then adds the /64 address with nodad so it is usable at
    // once, without waiting for duplicate address detection.
    static bool setUp(const QString& ns, const QString& link, const QString& address) {
        return shell(QString("ip -n %1 link set lo up && ip -n %1 link set %2 up && "
                             "ip -n %1 -6 addr add %3/64 dev %2 nodad")
                         .arg(ns, link, address)) == 0;
    }
    QString host_, guest_;
    bool ready_ = false;
};

// Scans the host's output for its listening line. If the line never comes, captured(1) is empty
// and toUInt gives 0, which callers assert against.
quint16 listeningPort(Program& host) {
    QRegularExpressionMatch m;
    waitUntil([&] {
        m = QRegularExpression("listening on port (\\d+)\n").match(QString(host.output()));
        return m.hasMatch();
    });
    return quint16(m.captured(1).toUInt());
}

}  // namespace

// Both bots run on the guest machine and reach the host at fd77::1. Ann gives the bare address and
// Bob the bracketed [fd77::1], so both forms must resolve.
TEST(Ipv6, AGuestOnAnotherMachinePlaysAWholeGameOverIpv6) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    TwoMachines net;
    ASSERT_TRUE(net.ready());
    Program host("quivelo-host");
    host.start({"--port", "0"}, net.onHost());
    const quint16 port = listeningPort(host);
    ASSERT_NE(port, 0) << host.errors().toStdString();

    Program ann("quivelo-bot"), bob("quivelo-bot");
    ann.start(
        {"--host", "fd77::1", "--port", QString::number(port), "--name", "Ann", "--start", "n"},
        net.onGuest());
    ASSERT_TRUE(waitUntil([&] { return ann.output().contains("Ann sits in seat 1"); }))
        << ann.errors().toStdString();
    bob.start({"--host", "[fd77::1]", "--port", QString::number(port), "--name", "Bob"},
              net.onGuest());
    ASSERT_TRUE(ann.waitForExit(120000)) << ann.output().toStdString();
    EXPECT_EQ(ann.exitCode(), 0) << ann.errors().toStdString();
    // The winner Ann reports must match Bob's line and the host's "won" line.
    const QRegularExpressionMatch winner =
        QRegularExpression("winner: ([^\n]+)\n").match(QString(ann.output()));
    ASSERT_TRUE(winner.hasMatch()) << ann.output().toStdString();
    ASSERT_TRUE(bob.waitForExit(10000));
    EXPECT_TRUE(QString(bob.output()).contains("winner: " + winner.captured(1)));
    EXPECT_TRUE(
        waitUntil([&] { return host.errors().contains(winner.captured(1).toUtf8() + " won"); }));
    // Both seats must come from the guest's address, which shows each connection crossed the cable
    // over IPv6.
    EXPECT_TRUE(host.errors().contains("seat 1: connection from fd77::2"))
        << host.errors().toStdString();
    EXPECT_TRUE(host.errors().contains("seat 2: connection from fd77::2"))
        << host.errors().toStdString();
    EXPECT_TRUE(host.errors().contains("seat 1: Ann logged in"));
}

TEST(Ipv6, AHostWithoutIpv6ListensOnIpv4AndANamesIpv4AddressIsJoined) {
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty()) GTEST_SKIP() << "strace is not installed (scripts/install-deps)";
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    // The host's first socket is its IPv6 listener: as on a machine without IPv6,
    // the system refuses the family. strace stays out of the way (-D), so that
    // stopping the host reaches the host.
    Program host("quivelo-host");
    // when=1 makes only the first socket() call fail with EAFNOSUPPORT, so every later socket
    // succeeds. -f follows child processes, and -o /dev/null throws the trace away.
    host.start({"--port", "0"}, {strace, "-D", "-f", "-o", "/dev/null", "-e", "trace=socket", "-e",
                                 "inject=socket:error=EAFNOSUPPORT:when=1"});
    const quint16 port = listeningPort(host);
    ASSERT_NE(port, 0) << host.errors().toStdString();
    const QString portText = QString::number(port);

    Program direct("quivelo-bot");
    direct.start({"--host", "127.0.0.1", "--port", portText, "--name", "Ann"});
    ASSERT_TRUE(waitUntil([&] { return direct.output().contains("Ann sits in seat 1"); }))
        << direct.errors().toStdString();

    Program overSix("quivelo-bot");
    // The host fell back to IPv4 only, so a connection to ::1 must be refused.
    overSix.start({"--host", "::1", "--port", portText});
    ASSERT_TRUE(overSix.waitForExit(5000));
    EXPECT_NE(overSix.exitCode(), 0);
    EXPECT_TRUE(overSix.errors().contains("Error #10061 (WSAECONNREFUSED)"))
        << overSix.errors().toStdString();

    // "duo" is ::1 first, then 127.0.0.1, in a hosts file of the guest's own.
    QTemporaryDir dir;
    QFile hosts(dir.filePath("hosts"));
    ASSERT_TRUE(hosts.open(QIODevice::WriteOnly));
    hosts.write("::1 duo\n127.0.0.1 duo\n");
    hosts.close();
    Program byName("quivelo-bot");
    // unshare -m gives the child its own mount namespace, so the bind mount over /etc/hosts
    // affects no other process. The program and its arguments, passed after the script, become $0
    // and $@ and replace the shell through exec.
    byName.start(
        {"--host", "duo", "--port", portText, "--name", "Bob"},
        {"unshare", "-m", "sh", "-c",
         QString("mount --bind %1 /etc/hosts && exec \"$0\" \"$@\"").arg(hosts.fileName())});
    ASSERT_TRUE(waitUntil([&] { return byName.output().contains("Bob sits in seat 2"); }))
        << byName.errors().toStdString();
    EXPECT_TRUE(
        waitUntil([&] { return host.errors().contains("seat 2: connection from 127.0.0.1"); }));
    // The refused ::1 attempt must not show up as an error.
    EXPECT_FALSE(byName.errors().contains("Error")) << byName.errors().toStdString();
}
