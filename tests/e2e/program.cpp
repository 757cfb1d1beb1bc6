/*
 * Starts built programs as child processes, each with its own environment and folders, and
 * collects their standard output and standard error. startHost and startLobby start a program on
 * port 0 and read back the port it reports. shell and enterPrivateNetwork prepare an isolated
 * network in which firewall rules can be changed.
 */
#include "tests/e2e/program.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <sched.h>

#include <csignal>
#include <cstdlib>

#include "tests/support/eventloop.h"

std::unique_ptr<QTemporaryDir> makeRuntimeDir() {
    auto dir = std::make_unique<QTemporaryDir>();
    // Mode 0700, as a runtime folder must have.
    QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

QString Program::binary(const QString& name) {
    return QString(QUIVELO_BIN_DIR) + "/" + name;
}

// An empty runtimeDir gives this program a runtime folder of its own, which lives as long as the
// Program does. A non-empty one is shared with whoever passed it.
Program::Program(const QString& name, const QString& runtimeDir) : name_(name) {
    if (runtimeDir.isEmpty()) {
        ownRuntime_ = makeRuntimeDir();
        runtimeDir_ = ownRuntime_->path();
    } else {
        runtimeDir_ = runtimeDir;
    }
}

Program::~Program() {
    stop();
}

void Program::start(const QStringList& arguments, const QStringList& wrapper) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtimeDir_);
    env.insert("QUIVELO_PROGRAM_DIR", programDir_.path());
    // Extra variables are inserted last, so they override the defaults above, as
    // QT_QPA_PLATFORM=xcb does in the placement test.
    for (auto it = extraEnv_.cbegin(); it != extraEnv_.cend(); ++it)
        env.insert(it.key(), it.value());
    process_.setProcessEnvironment(env);
    if (wrapper.isEmpty()) {
        process_.start(binary(name_), arguments);
    } else {
        process_.start(wrapper.front(), wrapper.mid(1) + QStringList{binary(name_)} + arguments);
    }
    process_.waitForStarted(5000);
}

bool Program::waitForExit(int ms) {
    if (!running()) return true;
    return process_.waitForFinished(ms);
}

QByteArray Program::output() {
    // Reading drains the process's buffer, so output is kept in out_ and each call returns
    // everything produced so far.
    out_ += process_.readAllStandardOutput();
    return out_;
}

QByteArray Program::errors() {
    err_ += process_.readAllStandardError();
    return err_;
}

void Program::stop() {
    if (!running()) return;
    ::kill(pid_t(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

namespace {

// The port a program of ours reports once it listens ("listening on port N"), or 0.
quint16 reportedPort(Program& program) {
    QRegularExpressionMatch m;
    testsupport::waitUntil([&] {
        // The whole output so far is matched on each try, so a line split across reads is still
        // found.
        m = QRegularExpression("listening on port (\\d+)\n").match(QString(program.output()));
        return m.hasMatch();
    });
    // If the line never appears, captured(1) is empty and toUInt gives 0, the failure value.
    return quint16(m.captured(1).toUInt());
}

}  // namespace

quint16 startHost(Program& host, const QStringList& moreArguments) {
    host.start(QStringList({"--port", "0"}) + moreArguments);
    return reportedPort(host);
}

quint16 startLobby(Program& lobby, const QStringList& moreArguments, const QStringList& wrapper) {
    lobby.start(QStringList({"--port", "0"}) + moreArguments, wrapper);
    return reportedPort(lobby);
}

int shell(const QString& command) {
    return std::system(qPrintable(command + " >/dev/null 2>&1"));
}

bool enterPrivateNetwork() {
    return ::unshare(CLONE_NEWNET) == 0 && shell("ip link set lo up") == 0;
}
