// Friends without the program: the Host dialog gives each table's browser link
// beside its invitation link and as a QR code that a real reader (zbarimg) reads,
// the player may turn browsers away, and a game hosted for others serves them.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpSocket>
#include <QTest>
#include <cstdlib>

#include "client/hostjoindialog.h"
#include "client/invitationlinks.h"
#include "client/startup.h"
#include "client/tchat.h"
#include "host/tserver.h"
#include "platform/inifile.h"
#include "tests/client/windowfixture.h"
#include "tests/support/eventloop.h"

using testsupport::waitUntil;

namespace {

const QString kLink = "quivelo://10.77.6.1";
const QString kBrowserLink = "http://10.77.6.1:7775/";

QString setting(const QString& key) {
    return platform::settingsFile().readString("Quivelo", key, "<none>");
}

// What a QR reader makes of the picture, or why it could not read it.
QString scanned(const QPixmap& picture, const QString& file) {
    if (!picture.save(file, "PNG")) return "<not saved>";
    QProcess zbar;
    zbar.start("zbarimg", {"-q", "--raw", file});
    if (!zbar.waitForFinished(10000))
        return "<zbarimg did not run: scripts/install-deps installs zbar-tools>";
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

int index(const QList<QLabel*>& labels, const QString& text) {
    for (int i = 0; i < labels.size(); ++i)
        if (labels[i]->text() == text) return i;
    return -1;
}

}  // namespace

// The machine is a network namespace of the test's own with one address on a
// virtual cable, so the links it gives are known.
class BrowserLinkTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0 ||
            std::system("ip link set lo up && ip link add lan0 type veth peer name lan1 && "
                        "ip addr add 10.77.6.1/24 dev lan0 && "
                        "ip link set lan1 up && ip link set lan0 up") != 0)
            GTEST_SKIP() << "needs root and ip(8) for a network namespace";
    }
};

TEST_F(BrowserLinkTest, TheHostDialogGivesTheBrowserLinkAndAQrCodeOfItUntilTurnedOff) {
    {
        HostJoinDialog dialog(HostJoinDialog::Role::Host);
        dialog.show();
        ASSERT_TRUE(dialog.webCheck->isVisible());
        EXPECT_EQ(dialog.webCheck->text(), "Let friends join from a browser");
        EXPECT_TRUE(dialog.webCheck->isChecked()) << "browsers are let in unless he says no";

        const int row = index(dialog.links->linkLabels, kLink);
        ASSERT_GE(row, 0) << "the namespace's address is offered";
        QLabel* browser = dialog.links->browserLabels[row];
        EXPECT_TRUE(browser->isVisible());
        EXPECT_EQ(browser->text().toStdString(), kBrowserLink.toStdString())
            << "beside its invitation link";
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(dialog.links->browserCopyButtons[row], Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kBrowserLink);

        ASSERT_TRUE(dialog.qrLabel->isVisible());
        EXPECT_EQ(dialog.qrLink().toStdString(), kBrowserLink.toStdString());
        const QPixmap code = dialog.qrLabel->pixmap();
        EXPECT_EQ(scanned(code, folder.filePath("code.png")).toStdString(),
                  kBrowserLink.toStdString());
        // Big enough to read off a screen: at least 4 px a module of the smallest
        // code (21 modules) and its quiet zone (4 modules each side).
        const QImage image = code.toImage();
        EXPECT_GE(image.width(), (21 + 8) * 4);
        for (int x = 0; x < image.width(); x += 3)
            ASSERT_EQ(image.pixel(x, 4 * 4 - 1), qRgb(255, 255, 255)) << "quiet zone at x " << x;

        EXPECT_EQ(setting("Webseat"), "<none>") << "written only when the player changes it";
        QTest::mouseClick(dialog.webCheck, Qt::LeftButton, {},
                          QPoint(8, dialog.webCheck->height() / 2));
        EXPECT_FALSE(dialog.webCheck->isChecked());
        EXPECT_EQ(setting("Webseat"), "false");
        EXPECT_FALSE(browserSeatWanted());
        EXPECT_FALSE(browser->isVisible());
        EXPECT_FALSE(dialog.qrLabel->isVisible());
        EXPECT_TRUE(dialog.links->linkLabels[row]->isVisible()) << "the program's link stays";
    }
    HostJoinDialog again(HostJoinDialog::Role::Host);
    again.show();
    EXPECT_FALSE(again.webCheck->isChecked()) << "the choice is kept";
    for (QLabel* browser : again.links->browserLabels)
        EXPECT_FALSE(browser->isVisible()) << browser->text().toStdString();
    EXPECT_FALSE(again.qrLabel->isVisible());
    QTest::mouseClick(again.joinChoice, Qt::LeftButton, {},
                      QPoint(8, again.joinChoice->height() / 2));
    EXPECT_FALSE(again.webCheck->isVisible()) << "a joining player lets nobody in";
}

// Only the loopback: no link a phone could open, so no code to scan.
TEST_F(WindowTest, WithoutANetworkTheHostDialogShowsNoQrCode) {
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0 || std::system("ip link set lo up") != 0)
        GTEST_SKIP() << "needs root and ip(8) for a network namespace";
    HostJoinDialog dialog(HostJoinDialog::Role::Host);
    dialog.show();
    EXPECT_TRUE(dialog.webCheck->isChecked());
    EXPECT_TRUE(dialog.qrLink().isEmpty());
    EXPECT_FALSE(dialog.qrLabel->isVisible());
}

// A game hosted for others serves browsers unless the player turned them away; the
// solo game never does.
TEST_F(WindowTest, AGameHostedForOthersServesBrowsersWhileTheBoxIsOn) {
    struct Case {
        QStringList arguments;
        QString webseat;  // empty: never changed
        bool serves;
    };
    const QList<Case> cases = {
        {{"Ann", "127.0.0.1", "true"}, "", true},
        {{"Ann", "127.0.0.1", "true"}, "false", false},
        {{"Ann", "127.0.0.1", "true"}, "true", true},
        {{}, "", false},
    };
    for (const Case& c : cases) {
        const std::string name = (c.arguments.join(' ') + " Webseat=" + c.webseat).toStdString();
        if (!c.webseat.isEmpty())
            platform::settingsFile().writeString("Quivelo", "Webseat", c.webseat);
        createWindows(c.arguments);
        w().startup().setGamePort(0);
        w().show();
        ASSERT_TRUE(waitUntil([&] { return state().loggedin; })) << name;
        EXPECT_EQ(w().startup().servesBrowsers(), c.serves) << name;
        // What a browser gets from the hosting window's own port: the page, or the
        // game's greeting after the short wait, no page.
        QTcpSocket browser;
        browser.connectToHost(QHostAddress::LocalHost, set->windows.server->listeningPort());
        browser.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray answer;
        waitUntil(
            [&] { return (answer += browser.readAll()).contains(c.serves ? "</html>" : "\xff"); });
        EXPECT_EQ(answer.startsWith("HTTP/1.1 200 OK"), c.serves)
            << name << answer.left(40).toStdString();
        set.reset();
    }
}
