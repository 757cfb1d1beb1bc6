#include "tests/e2e/xdisplay.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "tests/support/eventloop.h"

XDisplay::XDisplay() {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
        QStandardPaths::findExecutable("xdotool").isEmpty())
        return;
    // A display number of our own choosing, so that Xvfb takes its lock file: the
    // lock is the only guard shared by tests in other network namespaces (each has
    // its own abstract sockets, and -displayfd skips the lock). A taken number makes
    // Xvfb exit at once; then the next one is tried.
    const int first = 20 + int(QCoreApplication::applicationPid() % 400);
    for (int n = first; n < first + 40; ++n) {
        name_ = ":" + QString::number(n);
        server_.start("Xvfb", {name_, "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
        if (testsupport::waitUntil(
                [&] {
                    return server_.state() == QProcess::NotRunning ||
                           !xdotool({"getdisplaygeometry"}).isEmpty();
                },
                10000) &&
            server_.state() != QProcess::NotRunning)
            return;
        server_.kill();
        server_.waitForFinished(3000);
    }
    name_.clear();
}

XDisplay::~XDisplay() {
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
            id = xdotool({"search", "--name", "^" + title + "$"}).section('\n', 0, 0);
            return !id.isEmpty();
        },
        ms);
    return id;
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
