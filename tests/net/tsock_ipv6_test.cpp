// IPv6: one listener for both families, addresses written plain or in brackets, and
// host names with several addresses tried in turn.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <net/if.h>
#include <sched.h>
#include <sys/mount.h>

#include <cstdlib>

#include "net/tsock.h"
#include "tests/net/sockpair.h"
#include "tests/support/eventloop.h"
#include "tests/support/peer.h"

using platform::Family;
using testsupport::spin;
using testsupport::waitUntil;

namespace {

// Attaches the log before Open, so lookup and error lines are captured; the socket returned may
// still be connecting, and log may be null.
std::unique_ptr<TSock> openTo(const QString& host, const QString& port, InfoLog* log) {
    auto s = std::make_unique<TSock>();
    if (log) log->attach(s.get());
    s->setHostName(host);
    s->setPortName(port);
    s->Open();
    return s;
}

// Listening without a port lets the system pick a free loopback one, so a later connect there
// draws a refusal.
QString freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QString::number(probe.serverPort());  // nothing listens once it closes
}

// Counts lines starting "Error #", the form TSock's error reports take in the log.
int errorReports(const InfoLog& log) {
    int n = 0;
    for (const QString& t : log.texts)
        n += t.startsWith("Error #");
    return n;
}

}  // namespace

TEST(TSockIpv6, OneListenerTakesBothFamiliesAndNamesEachPeerAsItsFamilyWritesIt) {
    if (!hasIpv6Loopback()) GTEST_SKIP() << "no IPv6 loopback here";
    Listener server;
    InfoLog log;  // outlives the clients, which report their close to it
    std::vector<std::unique_ptr<TSock>> clients;
    // Each client waits to be accepted before the next opens, so accepted[i] belongs to the i-th
    // host written.
    for (const QString host : {"127.0.0.1", "::1", "[::1]"}) {
        clients.push_back(openTo(host, server.port(), &log));
        ASSERT_TRUE(waitUntil([&] { return server.accepted.size() == clients.size(); }))
            << host.toStdString();
        ASSERT_TRUE(waitUntil([&] { return clients.back()->Connected(); }));
    }
    EXPECT_EQ(server.accepted[0]->HostName(), "127.0.0.1") << "not ::ffff:127.0.0.1";
    EXPECT_EQ(server.accepted[1]->HostName(), "::1");
    EXPECT_EQ(server.accepted[2]->HostName(), "::1");
    EXPECT_EQ(server.sock->peerAddress(), "::1");
    // The lookup line keeps the brackets as the host was written.
    EXPECT_TRUE(log.texts.contains("Lookup Of Host [::1]"));
    EXPECT_EQ(errorReports(log), 0);

    // The 0xFF end byte is sent as data; the bytes must arrive unchanged over the bracketed IPv6
    // connection, and the reply goes back the same way.
    clients[2]->Send("over six\xFF");
    ASSERT_TRUE(waitUntil([&] { return server.received == "over six\xFF"; }));
    QByteArray back;
    clients[2]->OnRead = [&](TSock* s, int) { back += s->Receive(); };
    server.accepted[2]->Send("and back");
    EXPECT_TRUE(waitUntil([&] { return back == "and back"; }));
}

TEST(TSockIpv6, AddressesWrittenOutAreTakenWithoutALookupAndRefusalsReadAsForIpv4) {
    TSock s;
    // Written-out addresses are parsed directly: "[::1]" gives one IPv6 address whose last byte is
    // 1.
    const auto loop = s.HostAddresses("[::1]");
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_EQ(loop[0].family, Family::Ipv6);
    EXPECT_EQ(loop[0].bytes[15], 1);
    // Starts with a digit, yet is no dotted address.
    const auto doc = s.HostAddresses("2001:db8::7");
    ASSERT_EQ(doc.size(), 1u);
    EXPECT_EQ(doc[0].family, Family::Ipv6);
    EXPECT_EQ(doc[0].bytes[0], 0x20);
    // The interface name after '%' becomes that interface's index.
    const auto linkLocal = s.HostAddresses("fe80::1%lo");
    ASSERT_EQ(linkLocal.size(), 1u);
    EXPECT_EQ(linkLocal[0].scopeId, ::if_nametoindex("lo"));
    // Malformed literals and an unknown interface fail with the same message as a failed name
    // lookup.
    for (const QString bad : {"[::zz]", "1::2::3", "fe80::1%no-such-interface"}) {
        try {
            s.HostAddresses(bad);
            FAIL() << bad.toStdString();
        } catch (const ESockException& e) {
            EXPECT_STREQ(e.what(), "Host Lookup - Could Not Find Host Entry");
        }
    }

    if (!hasIpv6Loopback()) GTEST_SKIP() << "no IPv6 loopback here";
    InfoLog log;
    int connects = 0;
    // A refused IPv6 connect must log exactly one error, never fire OnConnect, keep its handle,
    // and make a second Open return false.
    auto client = openTo("::1", freePort(), &log);
    client->OnConnect = [&](TSock*) { ++connects; };
    ASSERT_TRUE(waitUntil([&] { return errorReports(log) > 0; }));
    spin(50);
    EXPECT_EQ(log.count("Error #10061 (WSAECONNREFUSED)"), 1);
    EXPECT_EQ(errorReports(log), 1);
    EXPECT_EQ(connects, 0);
    EXPECT_TRUE(client->hasHandle());
    EXPECT_FALSE(client->Open()) << "a later Open does nothing";
}

// Names resolved through a hosts file of the test's own, in private network and
// mount namespaces: "v6refusing" and "v6nobody" are ::1 then 127.0.0.1, "v6silent"
// is an address that never answers then 127.0.0.1.
class NamesWithSeveralAddresses : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static QTemporaryDir dir;
        const QString hosts = dir.filePath("hosts");
        QFile f(hosts);
        // If the hosts file cannot be written, ready_ stays false and every test in the suite
        // skips.
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(
            "127.0.0.1 localhost\n::1 v6refusing v6nobody\n127.0.0.1 v6refusing v6nobody\n"
            "3fff:77::1 v6silent\n127.0.0.1 v6silent\n127.0.0.9 7pub 3d-club.example.org\n");
        f.close();
        // Packets to 3fff:77::1 leave by a cable whose other end drops them.
        ready_ = ::unshare(CLONE_NEWNET | CLONE_NEWNS) == 0 &&
                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                 ::mount(qPrintable(hosts), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0 &&
                 std::system(
                     "ip link set lo up && ip link add v6x type veth peer name v6y && "
                     "ip link set v6x up && ip link set v6y up && "
                     "ip -6 addr add 3fff:77::100/64 dev v6x nodad && "
                     "ip -6 neigh add 3fff:77::1 lladdr 02:00:00:00:00:09 dev v6x "
                     "nud permanent") == 0;
    }
    // Gives the file back, so that its folder can go.
    static void TearDownTestSuite() { ::umount("/etc/hosts"); }
    void SetUp() override {
        if (!ready_) GTEST_SKIP() << "needs root for namespaces of its own";
    }
    // Shared by all tests in the suite, since the namespaces are set up only once.
    static inline bool ready_ = false;
};

TEST_F(NamesWithSeveralAddresses, ANameThatStartsWithADigitIsLookedUpNotConverted) {
    TSock s;
    EXPECT_EQ(s.HostLookup("7pub"), 0x0900007Fu);
    EXPECT_EQ(s.HostLookup("3d-club.example.org"), 0x0900007Fu);
    EXPECT_EQ(s.HostLookup("10.1.2.3"), 0x0302010Au);
    // Not dotted and not in the hosts file, so both paths fail.
    EXPECT_THROW(s.HostLookup("1.2.3.x"), ESockException) << "not dotted, and no such name";
}

TEST_F(NamesWithSeveralAddresses, ARefusingAddressGivesWayToTheNextOneUnseen) {
    QTcpServer ipv4Only;
    ASSERT_TRUE(ipv4Only.listen(QHostAddress::LocalHost));
    TSock probe;
    const auto addresses = probe.HostAddresses("v6refusing");
    ASSERT_EQ(addresses.size(), 2u);
    ASSERT_EQ(addresses[0].family, Family::Ipv6) << "the system tries ::1 first";

    InfoLog log;
    int connects = 0, closes = 0;
    auto client = std::make_unique<TSock>();
    log.attach(client.get());
    client->OnConnect = [&](TSock*) { ++connects; };
    client->OnDisconnect = [&](TSock*) { ++closes; };
    client->setKeepAlive(20, 5, 4);
    client->setHostName("v6refusing");
    client->setPortName(QString::number(ipv4Only.serverPort()));
    client->Open();
    // ::1 refuses, and the client must reach the IPv4 listener with one OnConnect, no OnDisconnect
    // and no error or close line.
    ASSERT_TRUE(waitUntil([&] { return ipv4Only.hasPendingConnections(); }));
    ASSERT_TRUE(waitUntil([&] { return client->Connected(); }));
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(errorReports(log), 0) << log.texts.join(", ").toStdString();
    EXPECT_EQ(log.count("Socket Closed"), 0);
}

TEST_F(NamesWithSeveralAddresses, ASilentAddressGivesWayAfterItsShareOfTheTime) {
    QTcpServer ipv4Only;
    ASSERT_TRUE(ipv4Only.listen(QHostAddress::LocalHost));
    TSock probe;
    ASSERT_EQ(probe.HostAddresses("v6silent").front().family, Family::Ipv6);
    InfoLog log;
    auto client = std::make_unique<TSock>();
    log.attach(client.get());
    client->setConnectTimeout(1000);  // 500 ms for each of the two addresses
    client->setHostName("v6silent");
    client->setPortName(QString::number(ipv4Only.serverPort()));
    QElapsedTimer clock;
    clock.start();
    client->Open();
    ASSERT_TRUE(waitUntil([&] { return client->Connected(); }));
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(errorReports(log), 0);

    // Without a time to share, the silent attempt would wait for the system.
    auto patient = openTo("v6silent", QString::number(ipv4Only.serverPort()), nullptr);
    spin(1000);
    // With no connect timeout set, the attempt on the silent address still waits after one second.
    EXPECT_FALSE(patient->Connected());
}

TEST_F(NamesWithSeveralAddresses, EveryAddressRefusingReportsOneRefusal) {
    InfoLog log;
    auto client = openTo("v6nobody", freePort(), &log);
    ASSERT_TRUE(waitUntil([&] { return errorReports(log) > 0; }));
    spin(100);
    // Both addresses refuse, yet the log holds one refusal, and the client keeps its handle
    // without closing.
    EXPECT_EQ(log.texts.filter("Error #"), QStringList({"Error #10061 (WSAECONNREFUSED)"}));
    EXPECT_FALSE(client->Connected());
    EXPECT_TRUE(client->hasHandle());
    EXPECT_EQ(log.count("Socket Closed"), 0);
}
