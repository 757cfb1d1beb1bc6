// The Play with Others dialog lists the games its finder hears on the local network,
// and a double click on one joins it. A network namespace of the test's own with a
// virtual cable carries the multicast between a real announcer and the dialog.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QUdpSocket>
#include <cstdlib>
#include <functional>

#include "client/hostjoindialog.h"
#include "client/lantablelist.h"
#include "client/tchat.h"
#include "host/tserver.h"
#include "net/lanannouncer.h"
#include "net/landatagram.h"
#include "net/lantables.h"
#include "platform/inifile.h"
#include "platform/loginname.h"
#include "tests/client/windowfixture.h"
#include "tests/support/eventloop.h"

using testsupport::waitUntil;

namespace {

// The row of the table at `address` (the cable's two ends also carry it over IPv6).
QTreeWidgetItem* row(LanTableList* list, const QString& address) {
    const auto found = list->findItems(address, Qt::MatchExactly, 4);
    return found.isEmpty() ? nullptr : found.front();
}

// The cable's other end, lan1, as another machine at 10.77.5.7: a network of its own,
// where `inside` opens sockets.
struct OtherMachine {
    const QString name = QString("quivelo-lan-%1").arg(::getpid());
    const bool ready = std::system(qPrintable(QString("ip netns add %1 && ip link set lan1 netns "
                                                      "%1 && ip -n %1 addr add 10.77.5.7/24 dev "
                                                      "lan1 && ip -n %1 link set lan1 up")
                                                  .arg(name))) == 0;
    ~OtherMachine() { std::system(qPrintable("ip netns del " + name)); }
    void inside(const std::function<void()>& open) {
        const int here = ::open("/proc/thread-self/ns/net", O_RDONLY);
        const int there = ::open(qPrintable("/run/netns/" + name), O_RDONLY);
        EXPECT_EQ(::setns(there, CLONE_NEWNET), 0);
        open();
        ::setns(here, CLONE_NEWNET);
        ::close(there);
        ::close(here);
    }
};

}  // namespace

class LanListTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0 ||
            std::system("ip link set lo up && ip link add lan0 type veth peer name lan1 && "
                        "ip addr add 10.77.5.1/24 dev lan0 && "
                        "ip link set lan1 up && ip link set lan0 up") != 0)
            GTEST_SKIP() << "needs root and ip(8) for a network namespace";
        qunsetenv("QUIVELO_LAN");  // this process's network is its own now
    }
};

TEST_F(LanListTest, ListsAFoundTableAndJoinsItOnADoubleClick) {
    LanAnnouncer announcer;
    ASSERT_TRUE(announcer.start());
    announcer.announce({7775, "Anna", 2, 1, false, "2.0.10"});

    HostJoinDialog dialog(HostJoinDialog::Role::Host);
    dialog.nameEdit->setText("Ben");
    dialog.show();
    LanTableList* list = dialog.lanTables;
    ASSERT_TRUE(waitUntil([&] { return row(list, "10.77.5.1:7775"); }, 3000));
    QTreeWidgetItem* item = row(list, "10.77.5.1:7775");
    QStringList shown;
    for (int c = 0; c < list->columnCount(); ++c)
        shown << item->text(c);
    EXPECT_EQ(shown, (QStringList{"Anna", "2/4", "1", "waiting", "10.77.5.1:7775"}));

    // The table fills up while the dialog is open.
    announcer.announce({7775, "Anna", 3, 1, true, "2.0.10"});
    ASSERT_TRUE(waitUntil([&] { return row(list, "10.77.5.1:7775")->text(1) == "3/4"; }, 3000));
    EXPECT_EQ(row(list, "10.77.5.1:7775")->text(3), "playing");

    const QRect at = list->visualItemRect(row(list, "10.77.5.1:7775"));
    // A real double click: the first click, then the second, which Qt reports as a double.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.joinChoice->isChecked());
    EXPECT_EQ(dialog.arguments(), (QStringList{"Ben", "10.77.5.1", "false"}));

    // Its close takes the table off the list.
    HostJoinDialog again(HostJoinDialog::Role::Join);
    again.show();
    // Its first question may fall in the second the host answered the first dialog.
    ASSERT_TRUE(waitUntil([&] { return row(again.lanTables, "10.77.5.1:7775"); }, 5000));
    announcer.close();
    EXPECT_TRUE(waitUntil([&] { return !row(again.lanTables, "10.77.5.1:7775"); }, 1000));
}

TEST_F(LanListTest, ATableOnAnotherPortIsJoinedFromItsIpv6RowToo) {
    TServer server;
    server.startListening(7777);
    LanAnnouncer announcer;
    ASSERT_TRUE(announcer.start());
    announcer.announce({7777, "Anna", 1, 0, false, "2.0.10"});

    HostJoinDialog dialog(HostJoinDialog::Role::Join);
    dialog.nameEdit->setText("Ben");
    dialog.show();
    LanTableList* list = dialog.lanTables;
    QTreeWidgetItem* v6 = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(4).startsWith("[fe80:")) v6 = list->topLevelItem(i);
            return v6 != nullptr;
        },
        5000));
    const QRect at = list->visualItemRect(v6);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.problemLabel->text().toStdString();
    const QStringList arguments = dialog.arguments();
    EXPECT_TRUE(arguments[1].startsWith("quivelo://[fe80:")) << arguments[1].toStdString();
    EXPECT_TRUE(arguments[1].endsWith("]:7777")) << "with the zone of the cable's end";

    // The window started with them sits at that table.
    createWindows(arguments);
    w().show();
    EXPECT_TRUE(waitUntil([&] { return server.player(1).name == "Ben"; }, 5000));
}

TEST_F(LanListTest, AFloodOfAnnouncementsRedrawsTheListAFewTimesASecond) {
    HostJoinDialog dialog(HostJoinDialog::Role::Join);
    dialog.show();
    LanTableList* list = dialog.lanTables;
    int redraws = 0;
    QObject::connect(list->model(), &QAbstractItemModel::rowsAboutToBeRemoved, [&] { ++redraws; });
    QUdpSocket crafter;
    ASSERT_TRUE(crafter.bind(QHostAddress("10.77.5.1"), 0));
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 400; ++i) {
        const lan::Table t{std::uint16_t(2000 + i), "Flood", 1, 0, false, "2.0.10"};
        crafter.writeDatagram(QByteArray::fromStdString(lan::tableDatagram(t)),
                              QHostAddress("10.77.5.1"), lan::kPort);
        if (i % 20 == 0) testsupport::spin(25);
    }
    ASSERT_TRUE(waitUntil([&] { return row(list, "10.77.5.1:2399"); }, 3000));
    const double seconds = clock.elapsed() / 1000.0;
    EXPECT_LE(redraws, int(seconds * 1000 / LanTableList::kRedrawMs) + 2) << seconds << " s";
    EXPECT_LE(list->topLevelItemCount(), int(lan::TableList::kMaxPerSender));
}

TEST_F(LanListTest, ATableHeardAtSeveralAddressesIsOneRowJoinedAtTheFirstThatAnswers) {
    ASSERT_EQ(std::system("ip addr add 10.77.5.9/24 dev lan0"), 0);
    TServer server;
    server.startListening(7777);
    HostJoinDialog dialog(HostJoinDialog::Role::Join);
    dialog.show();
    // Nothing typed and nothing kept: the login name is offered.
    if (!platform::loginName().isEmpty()) {
        EXPECT_EQ(dialog.nameEdit->text(), platform::loginName());
    }
    LanTableList* list = dialog.lanTables;
    const auto rowNamed = [&](const QString& name) -> QTreeWidgetItem* {
        const auto found = list->findItems(name, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.front();
    };

    // Heard first at an address that will be gone when the player joins.
    const lan::Table anna{7777, "Anna", 1, 0, false, "2.0.10", 0x5eed0000cafe0001};
    QUdpSocket early;
    ASSERT_TRUE(early.bind(QHostAddress("10.77.5.9"), 0));
    early.writeDatagram(QByteArray::fromStdString(lan::tableDatagram(anna)),
                        QHostAddress("10.77.5.1"), lan::kPort);
    ASSERT_TRUE(waitUntil([&] { return rowNamed("Anna"); }, 3000));
    LanAnnouncer host, own;
    ASSERT_TRUE(host.start() && own.start());
    host.announce(anna);
    own.announce({7775, "Ben", 1, 0, false, "2.0.10", lan::ownTableId()});

    // Then at the host's own IPv4 and IPv6 addresses: still one row.
    QStringList places;
    ASSERT_TRUE(waitUntil(
        [&] {
            QTreeWidgetItem* r = rowNamed("Anna");
            places = r ? r->toolTip(4).split('\n') : QStringList();
            return places.size() >= 3 && places.back().startsWith("[fe80:") &&
                   rowNamed("Ben (your table)");
        },
        5000))
        << places.join(' ').toStdString();
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(places.mid(0, 2), (QStringList{"10.77.5.9:7777", "10.77.5.1:7777"}));
    QTreeWidgetItem* row = rowNamed("Anna");
    EXPECT_EQ(row->text(4), QString("10.77.5.9:7777 and %1 more").arg(places.size() - 1));
    for (int c = 0; c < list->columnCount(); ++c) {
        EXPECT_FALSE(list->headerItem()->text(c).isEmpty()) << "column " << c;
        EXPECT_GE(list->columnWidth(c), list->fontMetrics().horizontalAdvance(row->text(c)));
    }
    EXPECT_LE(list->header()->length(), list->viewport()->width()) << "the dialog widened";

    // The player's own table is there, but not to be joined.
    const auto doubleClick = [&](QTreeWidgetItem* item) {
        const QRect at = list->visualItemRect(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());
    };
    doubleClick(rowNamed("Ben (your table)"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.problemLabel->text(), "") << "nothing was tried";

    // The first address is gone and refuses at once; the join goes on to the next.
    ASSERT_EQ(std::system("ip addr del 10.77.5.9/24 dev lan0 && "
                          "ip route add prohibit 10.77.5.9/32"),
              0);
    dialog.nameEdit->setText("Ben");
    doubleClick(rowNamed("Anna"));
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.problemLabel->text().toStdString();
    const QStringList arguments = dialog.arguments();
    EXPECT_TRUE(arguments[1].startsWith("quivelo://10.77.5.9:7777,quivelo://10.77.5.1:7777,"))
        << arguments[1].toStdString();
    EXPECT_EQ(dialog.addressEdit->text(), "quivelo://10.77.5.9:7777") << "not the whole list";
    EXPECT_EQ(platform::settingsFile().readString("Quivelo", "Lasthost", ""),
              "quivelo://10.77.5.9:7777");
    createWindows(arguments);
    w().show();
    EXPECT_TRUE(waitUntil([&] { return server.player(1).name == "Ben"; }, 5000));
}

TEST_F(LanListTest, ACopiedIdentifierNeitherPassesForYourTableNorLeadsNorGetsTheSeatKey) {
    OtherMachine copier;
    ASSERT_TRUE(copier.ready && std::system("ip addr add fd77::1/64 dev lan0 nodad") == 0);
    TServer server;  // Anna's table, heard first at its IPv6 address
    server.startListening(7777);
    const lan::Table anna{7777, "Anna", 1, 0, false, "2.0.10", 0x5eed0000cafe0002};
    LanAnnouncer own;  // this copy's table, announced where the list does not hear it
    ASSERT_TRUE(own.start(lan::kPort + 10));
    own.announce({7775, "Ben", 1, 0, false, "2.0.10", lan::ownTableId()});
    HostJoinDialog dialog(HostJoinDialog::Role::Join);
    dialog.nameEdit->setText("Ben");
    dialog.show();
    QUdpSocket annaHost, mallory;
    QTcpServer trap;  // the copier also waits for players at Anna's port
    ASSERT_TRUE(annaHost.bind(QHostAddress("fd77::1"), 0));
    annaHost.writeDatagram(QByteArray::fromStdString(lan::tableDatagram(anna)),
                           QHostAddress("fd77::1"), lan::kPort);
    LanTableList* list = dialog.lanTables;
    ASSERT_TRUE(waitUntil([&] { return list->topLevelItemCount() == 1; }, 3000));
    copier.inside([&] {
        mallory.bind(QHostAddress("10.77.5.7"), 0);
        trap.listen(QHostAddress::AnyIPv4, 7777);
    });
    lan::Table copy = anna, ours{7775, "Zed", 1, 0, false, "2.0.10", lan::ownTableId()};
    copy.name = "Mallory";
    for (const lan::Table& t : {copy, ours})
        mallory.writeDatagram(QByteArray::fromStdString(lan::tableDatagram(t)),
                              QHostAddress("10.77.5.1"), lan::kPort);
    ASSERT_TRUE(waitUntil([&] {
        return list->topLevelItemCount() == 2 && list->topLevelItem(0)->toolTip(4).contains('\n');
    }));
    QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_EQ(row->text(0) + " " + list->topLevelItem(1)->text(0), "Anna Zed");
    EXPECT_EQ(row->toolTip(4), "[fd77::1]:7777\n10.77.5.7:7777") << "the first heard leads";

    // Ben joins Anna and gets a key to his seat. Started again when Anna's address is
    // gone, his program reaches the copier, who is not shown the key.
    const QPoint at = list->visualItemRect(row).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.problemLabel->text().toStdString();
    createWindows(dialog.arguments());
    w().show();
    ASSERT_TRUE(waitUntil([&] {
        return platform::settingsFile().readString("Quivelo", "Seatkey", "").startsWith("fd77::1 ");
    }));
    ASSERT_EQ(std::system("ip addr del fd77::1/64 dev lan0"), 0);
    createWindows(dialog.arguments());
    w().show();
    ASSERT_TRUE(waitUntil([&] { return trap.hasPendingConnections(); }));
    QTcpSocket* caught = trap.nextPendingConnection();
    caught->write("CMD_sendlogininfo+1" + QByteArray(1, char(0xFF)));
    QByteArray heard;
    EXPECT_TRUE(waitUntil([&] { return (heard += caught->readAll()).contains("CMD_logininfo"); }));
    EXPECT_FALSE(heard.contains("CMD_comeback")) << heard.toStdString();
}
