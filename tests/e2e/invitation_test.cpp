// Invitation links with the real programs: a link on the command line joins the
// table it names; a link given to a second copy makes the running copy ask before
// it hands over; a link opened with xdg-open through the menu entry joins.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>

#include "tests/e2e/program.h"
#include "tests/e2e/xdisplay.h"
#include "tests/support/eventloop.h"

using testsupport::spin;
using testsupport::waitUntil;

namespace {

const char kLsan[] = "suppressions=" QUIVELO_SOURCE_DIR "/tests/fuzz/lsan.supp";

void saveName(const Program& p, const QString& name) {
    QFile ini(QDir(p.programDir()).filePath("vantlobby.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Quivelo]\nPlayername=" + name + "\n").toUtf8());
}

QString link(quint16 port) {
    return QString("quivelo://127.0.0.1:%1").arg(port);
}

// The copy that holds the single-instance name in `runtimeDir`, or 0.
qint64 holder(const QString& runtimeDir) {
    QFile lock(QDir(runtimeDir).filePath("tnav11.lock"));
    if (!lock.open(QIODevice::ReadOnly)) return 0;
    return lock.readLine().trimmed().toLongLong();
}

void endCopy(qint64 pid) {
    if (pid > 0) ::kill(pid_t(pid), SIGTERM);
}

bool loggedIn(Program& host, const QString& line) {
    return waitUntil([&] { return (host.output() + host.errors()).contains(line.toUtf8()); },
                     15000);
}

// Sends one request over the single-instance socket, as any program of the user could.
void sendRaw(const QString& runtimeDir, const QByteArray& bytes) {
    QLocalSocket s;
    s.connectToServer(QDir(runtimeDir).filePath("tnav11"));
    ASSERT_TRUE(s.waitForConnected(2000));
    s.write(bytes);
    s.waitForBytesWritten(2000);
    spin(200);
}

}  // namespace

TEST(Invitation, ALinkJoinsItsPortUnderTheSavedNameOrTheNameGiven) {
    Program host("quivelo-host");
    const quint16 port = startHost(host);
    ASSERT_NE(port, 0);
    Program alone("quivelo");
    saveName(alone, "Linker");
    alone.start({link(port) + "/"});
    EXPECT_TRUE(loggedIn(host, "seat 1: Linker logged in")) << alone.errors().toStdString();
    Program named("quivelo");
    named.start({"Ann", link(port), "false"});
    EXPECT_TRUE(loggedIn(host, "seat 2: Ann logged in")) << named.errors().toStdString();
    // Not a link: a single argument does nothing, as ever.
    Program notALink("quivelo");
    notALink.start({link(port) + "/x"});
    spin(1500);
    EXPECT_TRUE(notALink.running());
    EXPECT_FALSE((host.output() + host.errors()).contains("seat 3"));
}

TEST(Invitation, ASecondCopysLinkIsOfferedByTheRunningCopyWhichHandsOverOnYes) {
    XDisplay x;
    if (!x.ready()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps installs them)";
    Program host("quivelo-host");
    const quint16 port = startHost(host);
    ASSERT_NE(port, 0);
    Program first("quivelo");
    first.setEnvironment("QT_QPA_PLATFORM", "xcb");
    first.setEnvironment("DISPLAY", x.name());
    first.setEnvironment("LSAN_OPTIONS", kLsan);
    saveName(first, "Linker");
    // A join that failed: its error box waits for a click, under the question.
    first.start({"Ann", "no-such-host.invalid", "false"});
    ASSERT_FALSE(x.window("Quivelo").isEmpty());
    ASSERT_TRUE(waitUntil([&] { return first.errors().contains("Could Not Find Host Entry"); }));
    const QString question = QString("Leave this game and join 127.0.0.1:%1?").arg(port);

    // What other programs may write to the socket is read with care.
    ASSERT_NO_FATAL_FAILURE(sendRaw(first.runtimeDir(), QByteArray(4000, 'o')));
    ASSERT_NO_FATAL_FAILURE(sendRaw(first.runtimeDir(), "open " + link(port).toUtf8() + " x\n"));
    ASSERT_NO_FATAL_FAILURE(sendRaw(first.runtimeDir(), "open quivelo://ann@127.0.0.1\n"));
    ASSERT_NO_FATAL_FAILURE(sendRaw(first.runtimeDir(), "open -style=x\n"));

    // "No": the copy stays as it was.
    Program second("quivelo", first.runtimeDir());
    second.start({link(port)});
    ASSERT_TRUE(second.waitForExit(5000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return first.errors().contains(question.toUtf8()); }, 10000))
        << first.errors().toStdString();
    EXPECT_EQ(first.errors().count("Leave this game"), 1) << "only the real link was offered";
    spin(300);
    x.keys({"Escape"});
    spin(1000);
    EXPECT_TRUE(first.running());
    EXPECT_FALSE((host.output() + host.errors()).contains("logged in"));

    // "Yes": the copy closes and a new one joins under the saved name.
    Program third("quivelo", first.runtimeDir());
    third.start({link(port)});
    ASSERT_TRUE(third.waitForExit(5000));
    ASSERT_TRUE(waitUntil([&] { return first.errors().count("Leave this game") == 2; }, 10000));
    spin(300);
    x.keys({"Return"});
    ASSERT_TRUE(first.waitForExit(10000)) << "the running copy hands over";
    EXPECT_EQ(first.exitCode(), 0) << first.errors().toStdString();
    EXPECT_TRUE(loggedIn(host, "seat 1: Linker logged in"));
    qint64 newCopy = 0;
    waitUntil([&] { return (newCopy = holder(first.runtimeDir())) > 0; });
    endCopy(newCopy);
}

TEST(Invitation, XdgOpenStartsTheMenuEntrysProgramWhichJoinsTheLinkedHost) {
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    XDisplay x;
    if (!x.ready() || QProcess::execute("sh", {"-c",
                                               "command -v xdg-open xdg-mime "
                                               "update-desktop-database >/dev/null"}) != 0)
        GTEST_SKIP() << "needs Xvfb, xdotool, xdg-utils and desktop-file-utils";
    Program host("quivelo-host");
    host.start({"--port", "7781"});
    ASSERT_TRUE(waitUntil([&] { return host.output().contains("listening on port 7781"); }));

    // The menu entry as installed, in a data folder of the test's own, pointing at
    // the built program. The desktop database finds the link's handler through the
    // entry's own MimeType line; an empty config folder hides any user's choice.
    QTemporaryDir home;
    const QString apps = home.filePath("data/applications"), config = home.filePath("config");
    ASSERT_TRUE(QDir().mkpath(apps) && QDir().mkpath(config));
    QFile source(QUIVELO_SOURCE_DIR "/assets/desktop/org.quivelo.Quivelo.desktop");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray entry = source.readAll();
    ASSERT_TRUE(entry.contains("\nExec=quivelo %u\n"));
    entry.replace("\nExec=quivelo ", "\nExec=" + Program::binary("quivelo").toUtf8() + " ");
    QFile installed(apps + "/org.quivelo.Quivelo.desktop");
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.write(entry);
    installed.close();

    Program program("quivelo");  // its folders, for the copy xdg-open starts
    saveName(program, "Opener");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* desktop : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                "GNOME_DESKTOP_SESSION_ID", "BROWSER"})
        env.remove(desktop);
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_DATA_DIRS", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("XDG_CONFIG_DIRS", config);
    env.insert("DISPLAY", x.name());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LSAN_OPTIONS", kLsan);
    env.insert("XDG_RUNTIME_DIR", program.runtimeDir());
    env.insert("QUIVELO_PROGRAM_DIR", program.programDir());
    QProcess database;
    database.setProcessEnvironment(env);
    database.start("update-desktop-database", {apps});
    ASSERT_TRUE(database.waitForFinished(20000) && database.exitCode() == 0);

    QProcess open;  // runs the handler in the foreground until it ends
    open.setProcessEnvironment(env);
    open.setProcessChannelMode(QProcess::MergedChannels);
    open.start("xdg-open", {"quivelo://127.0.0.1:7781"});
    EXPECT_TRUE(loggedIn(host, "seat 1: Opener logged in")) << open.readAll().toStdString();
    endCopy(holder(program.runtimeDir()));
    EXPECT_TRUE(open.waitForFinished(10000));
}

TEST(Invitation, TheChannelBetweenCopiesIsThisUsersAlone) {
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root and setpriv(1) to act as another user";
    // A runtime folder that others may write to is not used: the copy makes its own.
    QTemporaryDir tmp;
    auto shared = makeRuntimeDir();
    QFile::setPermissions(shared->path(), QFile::Permissions(0x7777));
    Program first("quivelo", shared->path());
    first.setEnvironment("TMPDIR", tmp.path());
    first.start({"Ann", "no-such-host.invalid", "false"});
    const QString own = QDir(tmp.path()).filePath("quivelo-0");
    const QString socket = QDir(own).filePath("tnav11");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(socket); }, 10000))
        << first.errors().toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(shared->path()).filePath("tnav11")));
    struct stat st {};
    ASSERT_EQ(::lstat(qPrintable(own), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(waitUntil([&] {
        return ::lstat(qPrintable(socket), &st) == 0 && (st.st_mode & 07777) == 0600;
    })) << "the socket, 0600";

    // Even where the way is opened to him, another user's link is not taken.
    for (const QString& path : {tmp.path(), own})
        ::chmod(qPrintable(path), 0711);
    ::chmod(qPrintable(socket), 0666);
    QProcess other;
    other.start("setpriv",
                {"--reuid=65534", "--regid=65534", "--clear-groups", "perl", "-MIO::Socket::UNIX",
                 "-e", "IO::Socket::UNIX->new(Peer => $ARGV[0]) or exit 3; exit 0", socket});
    ASSERT_TRUE(other.waitForFinished(10000));
    ASSERT_EQ(other.exitCode(), 0) << "the other user reached the socket";
    QProcess send;
    send.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "perl",
                           "-MIO::Socket::UNIX", "-e",
                           "$s = IO::Socket::UNIX->new(Peer => $ARGV[0]) or exit 3;"
                           "print $s \"open quivelo://192.0.2.1\\n\"; sleep 1",
                           socket});
    ASSERT_TRUE(send.waitForFinished(10000));
    spin(500);
    EXPECT_FALSE(first.errors().contains("Leave this game")) << "another user's link";
    ASSERT_NO_FATAL_FAILURE(sendRaw(own, "open quivelo://192.0.2.1\n"));
    EXPECT_TRUE(waitUntil(
        [&] { return first.errors().contains("Leave this game and join 192.0.2.1?"); }, 5000))
        << "this user's link is offered";
}
