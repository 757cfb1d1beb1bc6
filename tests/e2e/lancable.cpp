/*
 * Builds two network namespaces joined by a veth cable, each end carrying 10.77.0.x/24 and
 * fd77::x/64 addresses, and deletes both on destruction. ipA and ipB run ip(8) commands inside A
 * or B, and enterB moves the calling thread into B. Callers should check ready() before using the
 * cable, since any failed step leaves it unusable.
 */
#include "tests/e2e/lancable.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <QCoreApplication>

#include "tests/e2e/program.h"

// Names come from the process id, so pid 4242 gives namespaces lanA4242 and lanB4242 and cable
// ends lan4242a and lan4242b. They are set before the root check so the destructor always has
// names to delete. A non-root caller returns before ready_ is ever set true.
LanCable::LanCable() {
    const QString id = QString::number(QCoreApplication::applicationPid());
    a_ = "lanA" + id;
    b_ = "lanB" + id;
    if (::geteuid() != 0) return;
    const QString ca = "lan" + id + "a", cb = "lan" + id + "b";
    ready_ = shell(QString("ip netns add %1 && ip netns add %2").arg(a_, b_)) == 0 &&
             shell(QString("ip link add %1 netns %2 type veth peer name %3 netns %4")
                       .arg(ca, a_, cb, b_)) == 0 &&
             ipA("link set lo up") == 0 && ipB("link set lo up") == 0 &&
             ipA(QString("addr add 10.77.0.1/24 brd + dev %1").arg(ca)) == 0 &&
             ipB(QString("addr add 10.77.0.2/24 brd + dev %1").arg(cb)) == 0 &&
             ipA(QString("addr add fd77::1/64 dev %1 nodad").arg(ca)) == 0 &&
             ipB(QString("addr add fd77::2/64 dev %1 nodad").arg(cb)) == 0 &&
             // Link-local addresses, which IPv6 multicast leaves from, skip their wait.
             shell(QString("ip netns exec %1 sysctl -qw net.ipv6.conf.%2.accept_dad=0 && "
                           "ip netns exec %3 sysctl -qw net.ipv6.conf.%4.accept_dad=0")
                       .arg(a_, ca, b_, cb)) == 0 &&
             ipA(QString("link set %1 up").arg(ca)) == 0 &&
             ipB(QString("link set %1 up").arg(cb)) == 0;
}

LanCable::~LanCable() {
    shell(QString("ip netns del %1; ip netns del %2").arg(a_, b_));
}

int LanCable::ipA(const QString& arguments) const {
    return shell(QString("ip -n %1 %2").arg(a_, arguments));
}

int LanCable::ipB(const QString& arguments) const {
    return shell(QString("ip -n %1 %2").arg(b_, arguments));
}

// setns switches only the calling thread, by opening the file that ip netns add created under
// /var/run/netns. On success QUIVELO_LAN is unset so code in B does not read it.
bool LanCable::enterB() {
    const int fd = ::open(qPrintable("/var/run/netns/" + b_), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    if (entered) qunsetenv("QUIVELO_LAN");
    return entered;
}
