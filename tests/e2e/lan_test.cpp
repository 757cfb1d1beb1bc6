// Finding games on the local network between two network namespaces: real hosts
// in one, finders in the other, and crafted datagrams against both.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUdpSocket>
#include <csignal>

#include "net/landatagram.h"
#include "net/lanfinder.h"
#include "net/loginname.h"
#include "tests/e2e/lancable.h"
#include "tests/e2e/program.h"
#include "tests/support/eventloop.h"

using testsupport::spin;
using testsupport::waitUntil;

namespace {

QStringList find(const LanCable& cable, int seconds = 2) {
    Program bot("quivelo-bot");
    bot.start({"--find", "--seconds", QString::number(seconds)}, cable.inB());
    EXPECT_TRUE(bot.waitForExit(seconds * 1000 + 5000));
    EXPECT_EQ(bot.exitCode(), 0) << bot.errors().toStdString();
    return QString::fromUtf8(bot.output()).split('\n', Qt::SkipEmptyParts);
}

// The hosts' lines that --find printed for IPv4.
QStringList ipv4Lines(const QStringList& lines) {
    return lines.filter(QRegularExpression("^10\\.77\\."));
}

bool listed(const LanFinder& finder, const std::string& address, std::uint16_t port) {
    for (const lan::FoundTable& f : finder.tables())
        if (f.address == address && f.table.port == port) return true;
    return false;
}

// A UDP socket in B at one address, counting what comes back to it.
struct Asker {
    QUdpSocket socket;
    QList<QByteArray> answers;
    explicit Asker(const QString& address) {
        EXPECT_TRUE(socket.bind(QHostAddress(address), 0)) << address.toStdString();
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                QByteArray d(int(socket.pendingDatagramSize()), '\0');
                socket.readDatagram(d.data(), d.size());
                answers << d;
            }
        });
    }
    void ask(const QByteArray& question, int times = 1) {
        for (int i = 0; i < times; ++i)
            socket.writeDatagram(question, QHostAddress("10.77.0.1"), lan::kPort);
    }
};

const QByteArray kAsk = QByteArray::fromStdString(lan::askDatagram());

}  // namespace

class LanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!cable.ready()) GTEST_SKIP() << "needs root and ip(8) for network namespaces";
        // The programs this test starts run in the cable's namespaces only.
        qunsetenv("QUIVELO_LAN");
    }
    LanCable cable;
};

TEST_F(LanTest, AFinderAcrossTheCableListsEachHostAndWhoSitsThere) {
    EXPECT_TRUE(find(cable).isEmpty()) << "nothing is found where nobody hosts";
    Program quiet("quivelo-host");
    quiet.start({"--no-announce"}, cable.inA());
    EXPECT_TRUE(find(cable).isEmpty()) << "--no-announce keeps a host quiet";
    quiet.stop();

    Program host("quivelo-host");
    host.start({}, cable.inA());
    ASSERT_TRUE(waitUntil([&] { return host.output().contains("listening"); }));
    // A dedicated host's table goes by its machine, whoever sits in seat 1.
    const QString machine =
        loginname::clean("Table on " + loginname::clean(QSysInfo::machineHostName()).trimmed());
    QStringList lines = find(cable);
    EXPECT_EQ(ipv4Lines(lines), QStringList{"10.77.0.1:7775\t" + machine + "\t0/4\t0\twaiting"});
    // The same table over IPv6, at the host's link-local address on the cable.
    EXPECT_EQ(lines.filter(QRegularExpression("^\\[fe80::[0-9a-f:]+%lan\\d+b\\]:7775\t")).size(), 1)
        << lines.join('\n').toStdString();

    Program anna("quivelo-bot");
    anna.start({"--name", "Anna\tvan Dijk", "--games", "1"}, cable.inA());
    ASSERT_TRUE(
        waitUntil([&] { return host.errors().contains("seat 1: Annavan Dijk logged in"); }));
    Program second("quivelo-host");
    second.start({"--port", "7777"}, cable.inA());
    ASSERT_TRUE(waitUntil([&] { return second.output().contains("listening"); }));
    spin(1000);  // a host answers an address once a second, and the last find just asked
    lines = ipv4Lines(find(cable));
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"10.77.0.1:7775\t" + machine + "\t1/4\t0\twaiting",
                                  "10.77.0.1:7777\t" + machine + "\t0/4\t0\twaiting"}));
}

TEST_F(LanTest, AStoppedHostLeavesTheListAtOnceAndAVanishedOneWithinTenSeconds) {
    ASSERT_TRUE(cable.enterB());
    LanFinder finder;
    ASSERT_TRUE(finder.start());
    Program stays("quivelo-host"), stops("quivelo-host");
    stays.start({}, cable.inA());
    stops.start({"--port", "7777"}, cable.inA());
    ASSERT_TRUE(waitUntil([&] {
        return listed(finder, "10.77.0.1", 7775) && listed(finder, "10.77.0.1", 7777);
    })) << "both hosts are listed within a second or so of their start";

    stops.stop();  // SIGTERM: the host says its table closed
    ASSERT_TRUE(waitUntil([&] { return !listed(finder, "10.77.0.1", 7777); }, 1000));
    EXPECT_TRUE(listed(finder, "10.77.0.1", 7775));

    ::kill(pid_t(stays.pid()), SIGKILL);  // no word: the finder stops hearing it
    spin(6000);
    EXPECT_TRUE(listed(finder, "10.77.0.1", 7775)) << "forgotten before 10 s had passed";
    EXPECT_TRUE(waitUntil([&] { return !listed(finder, "10.77.0.1", 7775); }, 5500));
}

TEST_F(LanTest, AFloodLeavesTheHostAnsweringOthersAndTheFinderWithinItsLimits) {
    for (const char* a : {"10.77.0.3/24", "10.77.0.4/24", "10.77.0.5/24", "172.31.9.9/32"})
        ASSERT_EQ(
            cable.ipB(
                QString("addr add %1 dev lan%2b").arg(a).arg(QCoreApplication::applicationPid())),
            0);
    // From beyond a router: A reaches 172.31.9.0/24 only through B.
    ASSERT_EQ(cable.ipA("route add 172.31.9.0/24 via 10.77.0.2"), 0);
    ASSERT_TRUE(cable.enterB());
    Program host("quivelo-host");
    host.start({}, cable.inA());
    ASSERT_TRUE(waitUntil([&] { return host.output().contains("listening"); }));
    spin(300);

    // Ten questions at once from one sender: one answer, no larger than the question
    // plus the allowance; the next second, another.
    Asker one("10.77.0.2");
    one.ask(kAsk, 10);
    spin(700);
    ASSERT_EQ(one.answers.size(), 1);
    EXPECT_LE(one.answers[0].size(), kAsk.size() + qsizetype(lan::kAnswerAllowance));
    EXPECT_EQ(lan::readDatagram(one.answers[0].toStdString())->kind, lan::Kind::Table);
    spin(400);
    one.ask(kAsk);
    EXPECT_TRUE(waitUntil([&] { return one.answers.size() == 2; }, 1000));

    // A short question is not answered, nor one from a network A is not attached to.
    Asker shortAsker("10.77.0.3"), far("172.31.9.9"), other("10.77.0.5");
    shortAsker.ask(kAsk.left(60) + "\n");
    far.ask(kAsk);
    // A flood of garbage and oversize datagrams, then an honest question from another.
    Asker flood("10.77.0.4");
    for (int i = 0; i < 2000; ++i)
        flood.ask(i % 2 ? QByteArray(1500, 'Q')
                        : QByteArray("QUIVELO 1 ASK\npad ") + QByteArray::number(i));
    // The kernel may drop a datagram behind the flood: the question is asked again.
    for (int i = 0; i < 3 && other.answers.isEmpty(); ++i) {
        other.ask(kAsk);
        waitUntil([&] { return !other.answers.isEmpty(); }, 700);
    }
    EXPECT_EQ(other.answers.size(), 1) << "the host still answers others";
    spin(300);
    EXPECT_TRUE(shortAsker.answers.isEmpty());
    EXPECT_TRUE(far.answers.isEmpty()) << "answered a sender outside the attached networks";
    EXPECT_TRUE(flood.answers.isEmpty());
    EXPECT_TRUE(host.running());

    // The finder: 150 tables from one sender keep 100; garbage and oversize ones are dropped.
    LanFinder finder;
    ASSERT_TRUE(finder.start());
    ASSERT_TRUE(waitUntil([&] { return listed(finder, "10.77.0.1", 7775); }));
    QUdpSocket crafter;
    ASSERT_TRUE(crafter.bind(QHostAddress("10.77.0.3"), 0));
    const int droppedBefore = finder.dropped();
    for (int i = 0; i < 150; ++i) {
        const lan::Table t{
            std::uint16_t(2000 + i), "Fake " + std::to_string(i), 1, 0, false, "2.0.10"};
        crafter.writeDatagram(QByteArray::fromStdString(lan::tableDatagram(t)),
                              QHostAddress("10.77.0.2"), lan::kPort);
    }
    QByteArray big =
        QByteArray::fromStdString(lan::tableDatagram({3000, "Big", 1, 0, false, "2.0.10"}));
    big += QByteArray(1500 - big.size(), '\n');
    crafter.writeDatagram(big, QHostAddress("10.77.0.2"), lan::kPort);
    crafter.writeDatagram("QUIVELO 1 TABLE\nport 3001\n", QHostAddress("10.77.0.2"), lan::kPort);
    ASSERT_TRUE(waitUntil([&] { return listed(finder, "10.77.0.3", 2149); }));
    spin(200);
    EXPECT_LE(finder.tables().size(), lan::TableList::kMaxTables);
    EXPECT_FALSE(listed(finder, "10.77.0.3", 3000));
    EXPECT_FALSE(listed(finder, "10.77.0.3", 3001));
    EXPECT_GE(finder.dropped() - droppedBefore, 2);
}
