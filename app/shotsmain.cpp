// Pictures of the real main window, driven by a real host through a solo game:
//   quivelo-shots DIR
// writes start, roll, midturn and winner, each at 1x (NAME.png) and 2x (NAME@2x.png).
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "client/diceboard.h"
#include "client/startup.h"
#include "client/tchat.h"
#include "client/windowset.h"
#include "download/tdownload.h"
#include "host/tserver.h"
#include "net/protocol.h"
#include "net/tsock.h"
#include "platform/application.h"
#include "platform/messagebox.h"
#include "platform/soundplayer.h"

namespace {

// Polls `done`, processing events in slices of up to 10 ms so sockets and timers move on. It
// returns false only once more than `ms` have passed with `done` still false. The check comes
// first, so a condition that already holds returns at once.
bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs this program again once per scale, each in a folder of its own.
int runScales(const QString& self, const QString& dir) {
    // Each scale gets its own temporary runtime and program folders. Both are removed when the
    // loop's QTemporaryDir objects go out of scope after that child ends.
    for (const char* scale : {"1", "2"}) {
        QTemporaryDir runtime, folder;
        // Qt warns when the runtime folder can be reached by anyone but its owner.
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_SCALE_FACTOR", scale);
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QUIVELO_PROGRAM_DIR", folder.path());
        // Setting this variable, even to empty for 1x, marks the child as a child in main, so it
        // takes pictures instead of starting runs of its own.
        env.insert("QUIVELO_SHOTS_SUFFIX", QString(scale) == "2" ? "@2x" : "");
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(self, {dir});
        // Waits up to 300000 ms, five minutes. A timeout or a nonzero exit stops at once, so a
        // failed 1x run never leads to a 2x run.
        if (!child.waitForFinished(300000) || child.exitCode() != 0) {
            std::fprintf(stderr, "quivelo-shots: the %sx run failed\n", scale);
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // An option is never taken for a folder to fill.
    if (argc != 2 || argv[1][0] == '-') {
        const bool help =
            argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"));
        std::fprintf(help ? stdout : stderr, "usage: quivelo-shots DIR\n");
        return help ? 0 : 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // This is the parent run. A bare QCoreApplication needs no display and gives the path for
    // starting this program again.
    if (!qEnvironmentVariableIsSet("QUIVELO_SHOTS_SUFFIX")) {
        QCoreApplication probe(argc, argv);
        QDir().mkpath(dir);
        return runScales(QCoreApplication::applicationFilePath(), dir);
    }
    const QString suffix = qEnvironmentVariable("QUIVELO_SHOTS_SUFFIX");
    QDir().mkpath(dir);

    platform::Application app(argc, argv);
    app.setApplicationName("Quivelo");
    // Sounds go nowhere, and every message box is printed to stderr and answered true, so nothing
    // waits on a click in the offscreen run.
    platform::SoundPlayer::setSink([](const QString&) {});
    platform::setBoxPresenter([](platform::BoxKind, const QString& text) {
        std::fprintf(stderr, "quivelo-shots: box: %s\n", qPrintable(text));
        return true;
    });
    WindowSet set({});
    Tchat& w = *set.windows.chat;
    w.startup().setGamePort(0);
    w.show();
    set.windows.download->hide();

    // Pending events are processed first so the grab shows the latest state. A failed save exits
    // with 1 directly, since the lambda cannot return from main.
    auto shot = [&](const char* name) {
        QCoreApplication::processEvents();
        const QString path = QDir(dir).filePath(QString(name) + suffix + ".png");
        if (!w.grab().save(path)) {
            std::fprintf(stderr, "quivelo-shots: cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        std::printf("%s\n", qPrintable(path));
    };
    auto fail = [](const char* what) {
        std::fprintf(stderr, "quivelo-shots: %s\n", what);
        return 1;
    };
    auto label = [&](const QString& name) { return w.control<QLabel>(name)->text(); };
    DiceBoard& board = w.diceboard();

    if (!waitUntil([&] { return label("label_playername1") == "You"; }, 10000))
        return fail("no login");
    shot("start");

    w.StartGame1->trigger();
    if (!waitUntil([&] { return label("label_turn") == "Your Turn."; }, 10000))
        return fail("no turn");
    QTest::mouseClick(w.control<QWidget>("button_throwdarts"), Qt::LeftButton);
    // The first die becoming clickable is taken as the sign that the throw has landed.
    if (!waitUntil([&] { return board.clickable(1); }, 5000)) return fail("no roll");
    shot("roll");

    // Four placements. Each scans upward from die 1 to the first clickable die, clicks it, and
    // waits until cell (1, k) on the board is occupied.
    for (int k = 1; k <= 4; ++k) {
        int die = 1;
        while (!board.clickable(die))
            ++die;
        QTest::mouseClick(w.control<QWidget>("image_dice", die), Qt::LeftButton);
        if (!waitUntil([&] { return board.occupied(1, k); }, 5000)) return fail("no placement");
    }
    shot("midturn");

    // The host plays the rest of the game for us, quickly.
    set.windows.server->setComputerPlayInterval(30);
    w.sock->Send(protocol::build(protocol::Msg::justwatch, {1, QString("1")}));
    // The computer play gets up to 240000 ms, four minutes, to bring up the winner panel.
    if (!waitUntil([&] { return w.control<QWidget>("panel_winner")->isVisible(); }, 240000))
        return fail("no winner");
    shot("winner");
    return 0;
}
