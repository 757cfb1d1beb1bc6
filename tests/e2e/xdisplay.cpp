#include "tests/e2e/xdisplay.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "tests/support/eventloop.h"

XDisplay::XDisplay(QSize screen, bool windowManager) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
        QStandardPaths::findExecutable("xdotool").isEmpty())
        return;
    // A display number of our own choosing, so that Xvfb takes its lock file: the
    // lock is the only guard shared by tests in other network namespaces (each has
    // its own abstract sockets, and -displayfd skips the lock). A taken number makes
    // Xvfb exit at once; then the next one is tried. Without -noreset the server
    // starts over whenever its last client (an xdotool call) leaves, and a program
    // that connects meanwhile is turned away.
    const int first = 20 + int(QCoreApplication::applicationPid() % 400);
    for (int n = first; n < first + 40; ++n) {
        name_ = ":" + QString::number(n);
        server_.start("Xvfb", {name_, "-screen", "0",
                               QString("%1x%2x24").arg(screen.width()).arg(screen.height()),
                               "-nolisten", "tcp", "-noreset"});
        if (testsupport::waitUntil(
                [&] {
                    return server_.state() == QProcess::NotRunning ||
                           !xdotool({"getdisplaygeometry"}).isEmpty();
                },
                10000) &&
            server_.state() != QProcess::NotRunning) {
            if (windowManager) startWindowManager();
            return;
        }
        server_.kill();
        server_.waitForFinished(3000);
    }
    name_.clear();
}

void XDisplay::startWindowManager() {
    if (QStandardPaths::findExecutable("openbox").isEmpty()) {
        name_.clear();  // placement would be the X server's, not a desktop's
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", name_);
    windowManager_.setProcessEnvironment(env);
    windowManager_.start("openbox", {});
    // Ready once it has put up its own small window for the desktop's properties.
    testsupport::waitUntil([&] { return !xdotool({"search", "--class", "openbox"}).isEmpty(); });
}

XDisplay::~XDisplay() {
    windowManager_.terminate();
    windowManager_.waitForFinished(3000);
    server_.terminate();
    server_.waitForFinished(3000);
}

QString XDisplay::xdotool(const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", name_);
    tool.setProcessEnvironment(env);
    tool.start("xdotool", arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString XDisplay::window(const QString& title, int ms) {
    QString id;
    testsupport::waitUntil(
        [&] {
            id = xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"})
                     .section('\n', 0, 0);
            return !id.isEmpty();
        },
        ms);
    return id;
}

bool XDisplay::focus(const QString& window) {
    return testsupport::waitUntil([&] {
        xdotool({"windowfocus", "--sync", window});
        testsupport::spin(300);
        return xdotool({"getwindowfocus"}) == window;
    });
}

void XDisplay::click(const QString& window, int x, int y) {
    xdotool(
        {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
}

void XDisplay::type(const QString& text) {
    xdotool({"type", "--delay", "15", text});
}

void XDisplay::keys(const QStringList& keys) {
    for (const QString& key : keys) {
        xdotool({"key", key});
        testsupport::spin(150);  // menus open and close between keys
    }
}

QRect XDisplay::geometry(const QString& window) {
    // "X=..\nY=..\nWIDTH=..\nHEIGHT=.." in the screen's coordinates.
    int v[4] = {0, 0, 0, 0};
    const QStringList lines = xdotool({"getwindowgeometry", "--shell", window}).split('\n');
    const char* keys[4] = {"X=", "Y=", "WIDTH=", "HEIGHT="};
    for (const QString& line : lines)
        for (int i = 0; i < 4; ++i)
            if (line.startsWith(keys[i])) v[i] = line.mid(int(strlen(keys[i]))).toInt();
    return QRect(v[0], v[1], v[2], v[3]);
}
