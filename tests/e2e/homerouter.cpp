/*
 * Drives the home-router script through its up, daemon, stop and down commands, naming each set of
 * namespaces after this process's id so that test processes running side by side keep apart. The
 * constructor brings the namespaces up only when run as root and records the result in ready_,
 * while the destructor always asks for them to be taken down again. Commands run inside a
 * namespace through ip netns exec, and only their standard output comes back.
 */
#include "tests/e2e/homerouter.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>

#include "tests/e2e/program.h"

namespace {

const QString kScript = QUIVELO_SOURCE_DIR "/tests/e2e/home-router";

QString output(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    // A command still running after 20 seconds yields whatever it had printed by then.
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

HomeRouter::HomeRouter() : id_(QString::number(QCoreApplication::applicationPid())) {
    // Without root the namespaces cannot be made, so ready_ stays false for tests to check.
    if (::geteuid() != 0) return;
    ready_ = shell(kScript + " up " + id_) == 0;
}

HomeRouter::~HomeRouter() {
    // Runs even when setup failed or was never tried; the result is ignored.
    shell(kScript + " down " + id_);
}

bool HomeRouter::startDaemon(const QString& mode, const QString& outside) {
    // The script takes its arguments by position: id, the temporary folder, mode, then the outside
    // address.
    return shell(QString("%1 daemon %2 %3 %4 %5").arg(kScript, id_, dir_.path(), mode, outside)) ==
           0;
}

bool HomeRouter::stopDaemon() {
    return shell(kScript + " stop " + id_) == 0;
}

QString HomeRouter::runInHome(const QStringList& command) const {
    const QStringList whole = inHome() + command;
    // The first word of the joined list, "ip", is the program; the rest are its arguments.
    return output(whole.first(), whole.mid(1));
}

QString HomeRouter::forwardings() const {
    return output("ip", {"netns", "exec", "qrouter" + id_, "nft", "list", "chain", "inet", "nat",
                         "prerouting_miniupnpd"});
}
