/*
 * Holds the program and command line of the copy that replaces this one, and starts that copy once
 * the application object is destroyed. restartWith stores the arguments, registers startAtExit
 * with Qt's post routines once, and closes the window. startPending takes the arguments out as it
 * uses them, so it starts at most one copy per confirmation.
 */
#include "client/handover.h"

#include <QCoreApplication>
#include <QStringList>
#include <utility>

#include "client/lobbyplace.h"
#include "client/startup.h"
#include "client/tchat.h"
#include "platform/messagebox.h"
#include "platform/shell.h"

namespace handover {

namespace {

// One instance shared by every call, through pending().
struct Pending {
    QString program;
    QStringList arguments;
    bool armed = false;  // the application's destruction will start it
};

Pending& pending() {
    static Pending p;
    return p;
}

void startAtExit() {
    startPending();
}

}  // namespace

void setProgram(const QString& path) {
    pending().program = path;
}

HostJoinDialog* offer(Tchat& window, HostJoinDialog::Role role, QWidget* over) {
    auto* dialog = new HostJoinDialog(role, over);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->showForwarding(window.startup().portForward(), window.startup().servesBrowsers());
    dialog->showListing(window.startup().lobbyListing());
    QObject::connect(dialog, &QDialog::accepted, &window,
                     [&window, dialog] { restartWith(window, dialog->arguments()); });
    dialog->open();
    return dialog;
}

void offerLobby(Tchat& window, const InvitationLink& lobby) {
    HostJoinDialog* dialog = offer(window, HostJoinDialog::Role::Join, &window);
    dialog->showLobby(lobby);
    const QString place = lobbyplace::text(lobby);
    const auto kept = lobbyplace::current();
    // There is no question when the offered lobby is already the kept one, compared by its text.
    if (kept && lobbyplace::text(*kept) == place) return;
    if (!platform::confirmBox(QString("Keep %1 as your internet lobby?").arg(place))) return;
    if (const QString why = lobbyplace::save(place); !why.isEmpty()) platform::messageBox(why);
}

void restartWith(Tchat& window, const QStringList& arguments) {
    // When the table may not end now, nothing is stored, so no restart happens later either.
    if (!window.startup().mayEndTable()) return;
    Pending& p = pending();
    p.arguments = arguments;
    if (p.program.isEmpty()) p.program = QCoreApplication::applicationFilePath();
    // armed keeps a second confirmation from registering the routine twice; later arguments simply
    // replace the earlier ones.
    if (!p.armed) qAddPostRoutine(startAtExit);
    p.armed = true;
    window.close();
}

bool startPending() {
    Pending& p = pending();
    if (p.arguments.isEmpty()) return false;
    // Taking the arguments out empties them, so a second call returns false instead of starting
    // another copy.
    const QStringList arguments = std::exchange(p.arguments, {});
    return platform::startProgram(p.program, arguments);
}

}  // namespace handover
