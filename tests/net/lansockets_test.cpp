// The discovery sockets follow the network: a cable plugged in after they were
// opened is joined to the groups, over IPv4 and IPv6.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <QNetworkInterface>
#include <QRegularExpression>
#include <QUdpSocket>
#include <cstdlib>

#include "net/landatagram.h"
#include "net/lansockets.h"
#include "tests/support/eventloop.h"

using testsupport::waitUntil;

TEST(LanSockets, AnInterfaceThatComesLaterIsJoinedToTheGroups) {
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0 || std::system("ip link set lo up") != 0)
        GTEST_SKIP() << "needs root for a network namespace";
    lan::LanSockets sockets;
    QStringList heard;
    sockets.onDatagram = [&](const QByteArray& d, const QHostAddress& from, quint16) {
        heard << QString(d) + " from " + from.toString();
    };
    ASSERT_TRUE(sockets.bind(lan::kPort, true));

    // The cable arrives once the sockets are open.
    ASSERT_EQ(std::system("ip link add late0 type veth peer name late1 && "
                          "ip addr add 10.77.9.1/24 dev late0 && "
                          "ip addr add 10.77.9.2/24 dev late1 && "
                          "ip link set late0 up && ip link set late1 up"),
              0);
    const QNetworkInterface far = QNetworkInterface::interfaceFromName("late1");
    QUdpSocket sender4, sender6;
    ASSERT_TRUE(sender4.bind(QHostAddress("10.77.9.2"), 0));
    sender4.setMulticastInterface(far);
    ASSERT_TRUE(sender6.bind(QHostAddress::AnyIPv6, 0));
    sender6.setMulticastInterface(far);
    QHostAddress group6(lan::kGroup6);
    group6.setScopeId("late1");
    // Sent every half second until heard; the sockets look at most every 5 s.
    auto both = [&] {
        sender4.writeDatagram("four", QHostAddress(lan::kGroup4), lan::kPort);
        sender6.writeDatagram("six", group6, lan::kPort);
        testsupport::spin(500);
        return heard.contains("four from 10.77.9.2") &&
               !heard.filter(QRegularExpression("^six from fe80:")).isEmpty();
    };
    EXPECT_TRUE(waitUntil(both, lan::LanSockets::kFollowMs + 8000))
        << heard.join(", ").toStdString();
}
