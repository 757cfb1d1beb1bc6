// The lobby download window against a real HTTP server: its texts and buttons
// through a download, every failure, "Stop Download", and the installer's start.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "download/tdownload.h"
#include "download/thttpcli.h"
#include "platform/messagebox.h"
#include "tests/download/httpserver.h"
#include "tests/support/eventloop.h"

using testsupport::spin;
using testsupport::waitUntil;

namespace {

// An installer that writes the arguments it was started with beside itself.
const QByteArray kRecorder = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n";
// What args.txt holds after the recorder has run with the three arguments expected, one per line.
const QByteArray kThreeArguments = "/SP-\n/silent\n/noicons\n";

// Runs `step` every few milliseconds, also inside a running download, until it returns true.
void whenever(QObject* owner, std::function<bool()> step) {
    // The timer is a child of owner, so it is destroyed along with it even if step never returns
    // true.
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        // deleteLater, not delete, because the timer is still inside its own timeout handler.
        if (step()) timer->deleteLater();
    });
    // The timer runs from the event loop, so it also fires during the nested waits a download runs
    // through.
    timer->start(5);
}

// Each test gets a fresh window, a temporary folder as the program folder and a local HTTP server;
// message boxes are captured instead of shown.
class DownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Downloads are saved in this folder, as the tests that read files from folder show.
        qputenv("QUIVELO_PROGRAM_DIR", folder.path().toUtf8());
        // Each box's text is recorded and true is returned, with no dialog shown.
        platform::setBoxPresenter([this](platform::BoxKind, const QString& t) {
            boxes << t;
            return true;
        });
        window = std::make_unique<Tdownload>();
        // Nothing exists at this path, so Play With Others finds no lobby unless writeLobby puts
        // one there.
        window->lobbyPath = folder.filePath("no-lobby-here");
        // Counters stand in for closing the program and for the host-or-join offer.
        window->onCloseProgram = [this] { ++closes; };
        window->onPlayWithOthers = [this] { ++offers; };
        // Every text the handlers leave, in order.
        THttpCli* cli = window->HttpCli1;
        // Each handler is wrapped: the window's own handler runs first, then the label it has just
        // set is appended, so progress lists every text in order.
        auto header = cli->OnHeaderData;
        cli->OnHeaderData = [this, header](THttpCli* c, const QByteArray& line) {
            header(c, line);
            progress << window->infolabel->text();
        };
        auto begin = cli->OnDocBegin;
        cli->OnDocBegin = [this, begin](THttpCli* c) {
            begin(c);
            progress << window->infolabel3->text();
        };
        auto data = cli->OnDocData;
        cli->OnDocData = [this, data](THttpCli* c) {
            data(c);
            progress << window->infolabel->text();
        };
        window->show();
    }
    void TearDown() override {
        // The window is destroyed before the box presenter and the environment are restored.
        window.reset();
        platform::setBoxPresenter({});
        qunsetenv("QUIVELO_PROGRAM_DIR");
    }

    // Pins the installer's digest to that of `body`, as a build naming it does.
    void pin(const QByteArray& body) {
        // The digest is lowercase hex SHA-256; OnlyAFileMatchingThePinnedDigestStarts shows
        // uppercase is accepted as well.
        window->expectedDigest = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    }
    void download(const QString& url) {
        window->HttpCli1->URL = url;
        // The checks made right after this click show the download has ended by the time the click
        // returns.
        QTest::mouseClick(window->getbutton, Qt::LeftButton);
    }
    // What the installer recorded of its arguments, once it has run.
    QByteArray installerArguments(int waitMs = 5000) {
        QFile args(folder.filePath("args.txt"));
        // Waits up to waitMs for the installer to write the file; the result is empty when it
        // never ran.
        waitUntil([&] { return args.exists() && args.size() > 0; }, waitMs);
        return args.open(QIODevice::ReadOnly) ? args.readAll() : QByteArray();
    }
    // Stands in for an installed lobby at the window's lobby path.
    void writeLobby(const QByteArray& content, QFile::Permissions extra = {}) {
        window->lobbyPath = folder.filePath("Vant11Lobby");
        QFile lobby(window->lobbyPath);
        ASSERT_TRUE(lobby.open(QIODevice::WriteOnly));
        lobby.write(content);
        lobby.close();
        // extra adds permissions such as ExeOwner; without it the lobby file exists but cannot be
        // run.
        lobby.setPermissions(lobby.permissions() | extra);
    }
    QString info() const { return window->infolabel->text(); }
    QString info3() const { return window->infolabel3->text(); }
    bool buttonsIdle() const {
        // Idle means Get is enabled and Stop is disabled. At startup both are enabled, as the
        // first test shows.
        return window->getbutton->isEnabled() && !window->abortbutton->isEnabled();
    }

    HttpServer server;
    QTemporaryDir folder;
    std::unique_ptr<Tdownload> window;
    QStringList boxes;
    QStringList progress;
    int closes = 0;
    int offers = 0;
};

TEST_F(DownloadTest, StartsIdleWithBothDownloadButtonsEnabled) {
    EXPECT_EQ(window->windowTitle(), "Download The Vant11 Lobby");
    EXPECT_TRUE(window->getbutton->isEnabled());
    // Before any download, Stop is enabled too, which is why buttonsIdle() is not used here.
    EXPECT_TRUE(window->abortbutton->isEnabled());
    EXPECT_EQ(info(), "");
    EXPECT_EQ(info3(), "");
}

TEST_F(DownloadTest, DownloadsUnderTheLastSegmentShowsProgressAndStartsTheInstaller) {
    // Three extra headers make five header lines, counting the status line and Content-Length.
    server.route("/vant11/lobby/lobbysetup.sh",
                 {"200 OK", {"Server: test", "X-One: 1", "X-Two: 2"}, kRecorder});
    pin(kRecorder);
    download(server.url("/vant11/lobby/lobbysetup.sh"));
    // Five header lines (status, three, the length), the start of the body, its bytes.
    const QString size = QString::number(kRecorder.size());
    // Each header line adds one dot, from "Loading." to "Loading....."; then come the file name
    // when the body starts and the byte count when its data arrives.
    EXPECT_EQ(progress.mid(0, 7),
              (QStringList{"Loading.", "Loading..", "Loading...", "Loading....", "Loading.....",
                           "Downloading: lobbysetup.sh", size + " bytes"}));
    EXPECT_EQ(info(), "Received " + size + " bytes");
    // The file is named after the URL's last path segment.
    EXPECT_EQ(window->infolabel2->text(), "lobbysetup.sh");
    EXPECT_EQ(info3(), "Installing");
    QFile file(folder.filePath("lobbysetup.sh"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kRecorder);
    // The installer ran with /SP-, /silent and /noicons.
    EXPECT_EQ(installerArguments(), kThreeArguments);
    EXPECT_EQ(closes, 1) << "the program closes once the installer runs";
    EXPECT_TRUE(buttonsIdle());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(DownloadTest, ABodyWithoutLengthEndsAtCloseWithTheWholeFile) {
    // Without Content-Length, the body ends when the server closes the connection.
    Reply reply{"200 OK", {}, kRecorder + QByteArray(70000, '#')};
    reply.withLength = false;
    server.route("/setup.sh", reply);
    pin(reply.body);
    download(server.url("/setup.sh"));
    EXPECT_EQ(info(), QString("Received %1 bytes").arg(reply.body.size()));
    // The saved file holds the whole body.
    EXPECT_EQ(QFileInfo(folder.filePath("setup.sh")).size(), reply.body.size());
    EXPECT_EQ(installerArguments(), kThreeArguments);
}

TEST_F(DownloadTest, ARedirectIsFollowedAndTheFinalBodyWritten) {
    server.redirect("/setup.sh", "/mirror/real.sh");
    server.route("/mirror/real.sh", {"200 OK", {}, kRecorder});
    pin(kRecorder);
    download(server.url("/setup.sh"));
    // The file takes the name of the requested URL's last segment, setup.sh, not that of the
    // redirect target, real.sh.
    QFile file(folder.filePath("setup.sh"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kRecorder);
    EXPECT_EQ(installerArguments(), kThreeArguments);
}

TEST_F(DownloadTest, EveryFailureShowsDownloadAbortedAndStartsNothing) {
    // A redirect to itself never ends, so the download has to give up.
    server.redirect("/loop.sh", "/loop.sh");
    Reply shortBody{"200 OK", {}, kRecorder + QByteArray(1000, '#')};
    // sendBytes stops the body short of the length it promises, and the server then closes.
    shortBody.sendBytes = kRecorder.size();
    server.route("/short.sh", shortBody);
    // closedPort() gives a port nobody listens on, so that connection is refused.
    const QList<QPair<const char*, QString>> failures = {
        {"404", server.url("/missing.sh")},
        {"refused", QString("http://127.0.0.1:%1/setup.sh").arg(closedPort())},
        {"redirect loop", server.url("/loop.sh")},
        {"closed early", server.url("/short.sh")},
    };
    // One window serves all four failures: after each one the buttons are idle again and a new
    // download can start.
    for (const auto& [what, url] : failures) {
        download(url);
        EXPECT_EQ(info(), "Download Aborted") << what;
        EXPECT_TRUE(window->aborted()) << what;
        EXPECT_TRUE(buttonsIdle()) << what;
    }
    // Only 300 ms, since nothing is expected to run.
    EXPECT_EQ(installerArguments(300), "") << "no installer ran";
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(boxes.isEmpty());
}

// Anyone between the player and the server can change a plain HTTP download.
TEST_F(DownloadTest, OnlyAFileMatchingThePinnedDigestStarts) {
    server.route("/setup.sh", {"200 OK", {}, kRecorder});
    const QString saved = folder.filePath("setup.sh");

    // With no digest pinned the file is saved but neither started nor made executable.
    download(server.url("/setup.sh"));  // a build that pinned no digest
    EXPECT_EQ(info(), QString("Received %1 bytes").arg(kRecorder.size()));
    EXPECT_EQ(info3(), "Not started: the download could not be checked.");
    EXPECT_TRUE(QFileInfo::exists(saved)) << "the file stays where it was saved";
    EXPECT_FALSE(QFileInfo(saved).permissions() & QFile::ExeOwner);

    // A digest of other content: the downloaded file fails the check and is deleted.
    pin("the real installer");
    download(server.url("/setup.sh"));
    EXPECT_EQ(info3(), "Not started: the download was damaged or changed.");
    EXPECT_FALSE(QFileInfo::exists(saved)) << "a changed file is deleted";
    EXPECT_EQ(installerArguments(300), "") << "nothing ran";
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(buttonsIdle());

    // An uppercase hex digest still matches, so the comparison ignores case.
    window->expectedDigest =
        QCryptographicHash::hash(kRecorder, QCryptographicHash::Sha256).toHex().toUpper();
    download(server.url("/setup.sh"));
    EXPECT_EQ(installerArguments(), kThreeArguments);
    EXPECT_EQ(closes, 1);
}

TEST_F(DownloadTest, StopDownloadDuringTheBodyAbortsIt) {
    // hold keeps the connection open after sendBytes, so the download stays in its body until it
    // is stopped.
    Reply reply{"200 OK", {}, kRecorder + QByteArray(50000, '#')};
    reply.sendBytes = kRecorder.size();
    reply.hold = true;
    server.route("/setup.sh", reply);
    bool swapped = false;
    // Once the byte count shows, the body is under way; the buttons are checked then, and Stop is
    // clicked from inside the running download.
    whenever(window.get(), [&] {
        if (!info().endsWith(" bytes")) return false;
        swapped = !window->getbutton->isEnabled() && window->abortbutton->isEnabled();
        QTest::mouseClick(window->abortbutton, Qt::LeftButton);
        return true;
    });
    download(server.url("/setup.sh"));
    EXPECT_TRUE(swapped) << "the buttons are swapped while the download runs";
    // Both info labels read "Download Aborted".
    EXPECT_EQ(info(), "Download Aborted");
    EXPECT_EQ(info3(), "Download Aborted");
    EXPECT_TRUE(buttonsIdle());
    EXPECT_EQ(installerArguments(300), "");
    EXPECT_EQ(closes, 0);
}

TEST_F(DownloadTest, StopDownloadBeforeAnyDownloadShowsItsTextsAndChangesNothingElse) {
    // Stop with no download only sets the two texts: the buttons stay as at startup and no request
    // is sent.
    QTest::mouseClick(window->abortbutton, Qt::LeftButton);
    EXPECT_EQ(info(), "Download has been aborted.");
    EXPECT_EQ(info3(), "Download Aborted");
    EXPECT_TRUE(window->getbutton->isEnabled());
    EXPECT_TRUE(window->abortbutton->isEnabled());
    EXPECT_TRUE(server.requests().isEmpty());
    // A download right afterwards still works.
    server.route("/setup.sh", {"200 OK", {}, kRecorder});
    pin(kRecorder);
    download(server.url("/setup.sh"));
    EXPECT_EQ(info(), QString("Received %1 bytes").arg(kRecorder.size()));
    EXPECT_EQ(installerArguments(), kThreeArguments);
}

TEST_F(DownloadTest, AnInstallerThatCannotStartIsReportedAndTheGameStays) {
    // The file passes the digest check but cannot run, so a box reports it and the program stays
    // open.
    server.route("/setup.exe", {"200 OK", {}, "MZ this is no program for this system"});
    pin("MZ this is no program for this system");
    download(server.url("/setup.exe"));
    EXPECT_EQ(boxes, QStringList{"An Error has Occurred."});
    EXPECT_EQ(closes, 0);
}

TEST_F(DownloadTest, AFileThatCannotBeCreatedIsReportedAndNothingElseChanges) {
    // A folder with the target's name keeps the file from being created; this fails before any
    // request is sent.
    ASSERT_TRUE(QDir(folder.path()).mkdir("setup.sh"));
    server.route("/setup.sh", {"200 OK", {}, kRecorder});
    download(server.url("/setup.sh"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Cannot create file")) << boxes[0].toStdString();
    EXPECT_TRUE(window->getbutton->isEnabled());
    EXPECT_TRUE(window->abortbutton->isEnabled());
    EXPECT_EQ(info(), "");
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(DownloadTest, PlaySoloHidesTheWindow) {
    // Button1 hides the window without closing the program.
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closes, 0);
}

TEST_F(DownloadTest, PlayWithOthersOffersToHostOrJoinUnlessAnInstalledLobbyFailsToStart) {
    // With no lobby at lobbyPath, the host-or-join offer opens and no box is shown.
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{}) << "no lobby to send the player to";
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(closes, 0);

    // A lobby that is there but cannot run: the player is sent to start it himself.
    writeLobby("");
    // An empty lobby file that is not executable fails to start, so a box sends the player to
    // start it himself and no offer is made.
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{"Please close the game and open the Vant11 Lobby using the icon "
                                 "on your desktop or using the your Window's start-up menu."});
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(closes, 0);
}

TEST_F(DownloadTest, PlayWithOthersStartsAnInstalledLobbyAndCloses) {
    // An executable lobby script that records how many arguments it received.
    writeLobby("#!/bin/sh\necho \"started $#\" > \"$(dirname \"$0\")/args.txt\"\n",
               QFile::ExeOwner);
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    EXPECT_EQ(installerArguments(), "started 0\n") << "the lobby starts without arguments";
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(offers, 0);
}

TEST_F(DownloadTest, ItsMessageBoxesOpenAsItsOwnChildrenAboveIt) {
    // An empty presenter brings back the real message boxes.
    platform::setBoxPresenter({});  // the real boxes
    QList<QPair<QWidget*, QString>> shown;
    // A modal box blocks inside the click, so the timer closes each box with its Ok button,
    // records its parent and text, and stops after two boxes.
    whenever(window.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return false;
        shown << qMakePair(box->parentWidget(), box->text());
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        return shown.size() == 2;
    });
    writeLobby("");  // there, but it cannot run
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    ASSERT_TRUE(QDir(folder.path()).mkdir("setup.sh"));
    download(server.url("/setup.sh"));
    ASSERT_EQ(shown.size(), 2);
    // Each box's parent is the download window.
    EXPECT_EQ(shown[0].first, window.get());
    EXPECT_TRUE(shown[0].second.startsWith("Please close the game"));
    EXPECT_EQ(shown[1].first, window.get());
    EXPECT_TRUE(shown[1].second.startsWith("Cannot create file"));
}

TEST(DownloadAddress, TheEnvironmentOverridesTheBuildsAddress) {
    // With the variable unset, the URL is the address built into the program.
    qunsetenv("QUIVELO_INSTALLER_URL");
    EXPECT_EQ(Tdownload().HttpCli1->URL, QUIVELO_INSTALLER_URL);
    // The environment variable, read when the window is built, replaces that address.
    qputenv("QUIVELO_INSTALLER_URL", "http://127.0.0.1:1/mirror/setup.exe");
    EXPECT_EQ(Tdownload().HttpCli1->URL, "http://127.0.0.1:1/mirror/setup.exe");
    qunsetenv("QUIVELO_INSTALLER_URL");
}

}  // namespace
