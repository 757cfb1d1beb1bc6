/*
 * Turns the window's command-line arguments into a solo, hosted or joined game, and owns the
 * helpers a hosted game needs. processparams picks the path and writes the player's name and the
 * host's address into the shared client state. hostpress starts the host's listener, then connects
 * this copy to it on 127.0.0.1. Each path that reaches a table ends in join, which points the
 * socket at state().hostaddress and opens the connection. Lookups by code and lobby probes reach
 * join later, through their signals or callbacks.
 */
#include "client/startup.h"

#include <QAction>

#include "client/connectionwatch.h"
#include "client/handover.h"
#include "client/hostjoindialog.h"
#include "client/invitation.h"
#include "client/lobbylookup.h"
#include "client/lobbyplace.h"
#include "client/tchat.h"
#include "client/tspylist.h"
#include "client/windowplacement.h"
#include "client/windows.h"
#include "download/tdownload.h"
#include "host/lobbylisting.h"
#include "host/tableannouncer.h"
#include "host/tserver.h"
#include "net/lannetworks.h"
#include "net/portforward.h"
#include "net/tsock.h"
#include "platform/messagebox.h"
#include "web/webfront.h"

Startup::Startup(Tchat& window) : w_(window) {}

Startup::~Startup() = default;

void Startup::processparams() {
    ClientState& st = w_.state();
    // A joining copy never turns these on here; hostpress turns them on once its listener is
    // running.
    w_.StartGame1->setEnabled(false);
    w_.StartTeamGame1->setEnabled(false);
    // Left empty unless a host or join path below copies myname into it.
    st.loginname.clear();
    const QStringList& args = w_.arguments();
    if (args.isEmpty()) {
        w_.addlinetochat("Loading Solo Game..Please wait.", Tchat::startColour());
        if (Tdownload* download = w_.windows().download) {
            windowplacement::placeDownload(*download, w_);
            download->show();
            download->raise();
            download->activateWindow();  // the keyboard goes to the window in front
        }
        // Solo hosts inside this copy. An empty arguments() also keeps hostpress from announcing,
        // forwarding or listing the game.
        st.hostaddress = "127.0.0.1";
        st.myname = "You";
        st.solo = true;
        hostpress();
        return;
    }
    w_.addlinetochat("Loading Multi-player Game.. Please Wait.", Tchat::startColour());
    // An invitation link alone joins its table under the player's usual name.
    const std::optional<InvitationLink> link = invitation::read(args[0]);
    if (args.size() == 1) {
        st.myname = invitation::playerName();
        // The checks run from most to least specific: a link with a code, then a lobby's own link,
        // then a plain table link. A single argument that matches none of them reaches the count
        // check below and does nothing.
        if (const auto coded = invitation::readCode(args[0])) return joinByCode(*coded);
        if (const auto lobby = lobbyplace::fromLink(args[0])) return openLobby(*lobby, link);
        if (link) return joinLink(*link);
    }
    if (args.size() < 3) return;
    st.myname = args[0];
    st.hostaddress = args[1];
    const std::optional<InvitationLink> address = invitation::read(args[1]);
    if (args[2] == "true")
        hostpress();
    else if (address)
        joinLink(*address);  // the host's address given as a link carries its port
    else if (const auto addresses = invitation::readList(args[1]))
        joinLink(*addresses);
    else if (const auto coded = invitation::readCode(args[1]))
        joinByCode(*coded);
    else
        joinpress();
    // The lobby keeps track of its games through this link; nothing is sent on it,
    // and whether it connects does not matter.
    w_.Sock11->Open();
}

void Startup::hostpress() {
    ClientState& st = w_.state();
    TServer* server = w_.windows().server;
    try {
        // port_ may be 0 so the listener picks a free port, which is why listeningPort() is read
        // below rather than port_.
        server->startListening(port_);
    } catch (const ESockException&) {
        // Nearly always another copy of the game; the player can still join one.
        const QString why = QString(
                                "Another program is using port %1, so this copy cannot host a "
                                "game. Close the other copy of the game, or join a game "
                                "instead.")
                                .arg(port_);
        w_.addlinetochat(why, Tchat::systemColour());
        platform::messageBox(why);
        // Returns before any state changes, so ishost stays false and both start items stay
        // disabled.
        return;
    }
    // A game hosted for others is announced on the local network, lets friends sit
    // at it from a browser, and the home router is asked to let friends on the
    // internet in; a solo game does none of these.
    if (!w_.arguments().isEmpty()) {
        announcer_ = std::make_unique<TableAnnouncer>(*server);
        announcer_->start();
        if (browserSeatWanted()) web_ = std::make_unique<WebFront>(*server);
        if (routerForwardingWanted() && lan::enabled()) {
            forward_ = std::make_unique<PortForward>(server->listeningPort());
            QObject::connect(
                forward_.get(), &PortForward::reported, &w_, [this](const QString& line) {
                    w_.addlinetochat(line, Tchat::systemColour());
                    // A browser link is offered only when there is a browser front and the
                    // forwarding has reported an outside link.
                    if (web_ && !forward_->link().isEmpty())
                        w_.addlinetochat("Friends on the internet join in a browser at " +
                                             invitation::browserLink(forward_->link()),
                                         Tchat::systemColour());
                });
        }
        // Runs after forward_ is set, because the listing is handed forward_.get(), which is null
        // when no forwarding was made.
        listInLobby();
    }
    st.loginname = st.myname;
    st.ishost = true;
    // The host sits at its own table like any other player, through the loopback address and the
    // port that was actually bound.
    w_.sock->setHostName("127.0.0.1");
    w_.sock->setPortName(QString::number(server->listeningPort()));
    w_.connection().open();
    w_.StartTeamGame1->setEnabled(true);
    w_.StartGame1->setEnabled(true);
    // When there is a spy list, removal from it is turned on for this hosting copy.
    if (Tspylist* spies = w_.windows().spylist) spies->enableRemoval(true);
}

void Startup::listInLobby() {
    const auto lobby = lobbyplace::current();
    // Nothing is listed when no lobby is chosen or listing is turned off.
    if (!lobby || !lobbyplace::listingWanted()) return;
    // Friends look for the host's own name.
    listing_ = std::make_unique<LobbyListing>(
        *w_.windows().server, forward_.get(), QString::fromStdString(lobby->address), lobby->port,
        lobbyplace::publicWanted(), w_.state().myname + "'s table");
    QObject::connect(
        &listing_->announcer(), &LobbyAnnouncer::reported, &w_,
        [this, said = QString()](const QString& line) mutable {
            w_.addlinetochat(line, Tchat::systemColour());
            // The code once the lobby reached the table, as friends type it; it stays
            // when the lobby is reached again.
            const QString code = listing_->announcer().code();
            // The code is announced only on a report line that ends in the announcer's link, and
            // only when it differs from the last one shown.
            if (code.isEmpty() || code == said || !line.endsWith(listing_->announcer().link()))
                return;
            said = code;
            w_.addlinetochat(
                QString("Friends join with the code %1 (Play with Others, \"A table's code\").")
                    .arg(code),
                Tchat::systemColour());
        });
    listing_->start();
}

bool Startup::mayEndTable() const {
    const ClientState& st = w_.state();
    const TServer* server = w_.windows().server;
    // No question is needed for a copy that is not hosting, has no server, or has nobody else at
    // the table. For example, a host alone at its seat ends at once.
    if (!st.ishost || !server || server->othersAtTable(st.myseat) == 0) return true;
    return platform::confirmBox("Close the game for everybody at the table?", true);
}

void Startup::joinpress() {
    join(port_);
}

void Startup::joinLink(const InvitationLink& link) {
    // Set first, because join reads hostaddress.
    w_.state().hostaddress = QString::fromStdString(link.address);
    join(link.port);
}

void Startup::joinByCode(const InvitationLink& link) {
    w_.addlinetochat(
        QString("Asking the lobby at %1 where the table %2 is…")
            .arg(QString::fromStdString(link.place()), QString::fromStdString(link.code)),
        Tchat::systemColour());
    // Replacing lookup_ deletes any earlier lookup, and with it that lookup's signal connections.
    lookup_ = std::make_unique<CodeLookup>(link);
    QObject::connect(lookup_.get(), &CodeLookup::found, &w_, [this](const QString& table) {
        // A found answer that cannot be read as a link is dropped without a message.
        if (const auto t = invitation::read(table)) joinLink(*t);
    });
    QObject::connect(lookup_.get(), &CodeLookup::failed, &w_, [this](const QString& why) {
        w_.addlinetochat(why, Tchat::systemColour());
        platform::messageBox(why);
    });
    lookup_->start();
}

void Startup::openLobby(const InvitationLink& lobby, const std::optional<InvitationLink>& table) {
    // A lobby gets its tables offered; otherwise the link is joined as a table. When there is no
    // table link, nothing happens.
    probeLobby(lobby, &w_, [this, lobby, table](bool isLobby) {
        if (isLobby)
            handover::offerLobby(w_, lobby);
        else if (table)
            joinLink(*table);
    });
}

void Startup::join(std::uint16_t port) {
    ClientState& st = w_.state();
    // loginname takes myname here, so processparams has to set the name before this call.
    st.loginname = st.myname;
    w_.sock->setHostName(st.hostaddress);
    w_.sock->setPortName(QString::number(port));
    w_.connection().open();
}
