/*
 * Handles a player's just-watching mark and the host's removal of a player. The menu toggle sends
 * a justwatch request for the player's own seat, and justwatching, the reply, sets the toggle for
 * that seat's owner, writes a chat line and shows or hides the eyes image. A right click on a name
 * label stores the seat in popupSeat_ and opens the kick menu. That menu's item, or the spy list's
 * onRemove once connectSpyList has run, reaches remove, which asks for confirmation and then
 * disconnects the seat on the host.
 */
#include "client/watching.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include "client/tchat.h"
#include "client/tspylist.h"
#include "client/windows.h"
#include "host/tserver.h"
#include "net/protocol.h"
#include "net/tsock.h"
#include "platform/messagebox.h"

using protocol::Fields;
using protocol::Msg;

Watching::Watching(Tchat& window) : w_(window) {
    QObject::connect(w_.JustWatch1, &QAction::triggered, &w_,
                     [this](bool checked) { JustWatch1Click(checked); });
    QObject::connect(w_.RemoveFromGame1, &QAction::triggered, &w_,
                     [this] { RemoveFromGame1Click(); });
    for (int seat = 1; seat <= 4; ++seat) {
        QLabel* label = w_.control<QLabel>("label_playername", seat);
        label->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(
            label, &QWidget::customContextMenuRequested, &w_,
            [this, seat](const QPoint& at) { label_playername1ContextPopup(seat, at); });
    }
}

void Watching::connectSpyList() {
    w_.windows().spylist->onRemove = [this](int seat) { remove(seat); };
}

void Watching::JustWatch1Click(bool checkedByTheClick) {
    // The mark shows what the host confirmed, so the click's own toggle is undone.
    const bool watching = !checkedByTheClick;
    w_.JustWatch1->setChecked(watching);
    const ClientState& st = w_.state();
    if (!st.loggedin || st.myseat < 1 || st.myseat > 4) return;
    // The request sends "2" to watch and "1" to play again, while the reply marks watching with
    // "1"; nothing is sent unless logged in and seated in 1 to 4.
    w_.sock->Send(protocol::build(Msg::justwatch, {st.myseat, QString(watching ? "2" : "1")}));
}

void Watching::justwatching(const QByteArray& data) {
    Fields f(Msg::justwatching, data);
    const int seat = f.number(0);
    if (seat < 1 || seat > 4) return;  // spies have no eyes to show
    const bool watching = f.raw(1) == "1";
    if (seat == w_.state().myseat) w_.JustWatch1->setChecked(watching);
    const QString name = w_.control<QLabel>("label_playername", seat)->text();
    w_.addlinetochat(name + (watching ? " is just watching" : " now playing again"),
                     Tchat::watchingColour());
    w_.control<QWidget>("image_eyes", seat)->setVisible(watching);
}

void Watching::label_playername1ContextPopup(int seat, const QPoint& at) {
    QLabel* label = w_.control<QLabel>("label_playername", seat);
    const QString name = label->text();
    // The item is enabled only for the host, and never for the name "Vuzi" or a "<Waiting>" seat.
    w_.RemoveFromGame1->setEnabled(w_.state().ishost && name != "Vuzi" && name != "<Waiting>");
    popupSeat_ = seat;
    w_.popup_kick->popup(label->mapToGlobal(at));
}

void Watching::RemoveFromGame1Click() {
    remove(popupSeat_);
}

void Watching::remove(int seat) {
    // Only the copy that runs the host can; a seat that has gone changes nothing.
    TServer* server = w_.windows().server;
    // Any seat up to TServer::kSeats is accepted, so the spy list can remove spectators as well as
    // players.
    if (!w_.state().ishost || !server || seat < 1 || seat > TServer::kSeats) return;
    const QString name = server->player(seat).name;
    if (name.isEmpty() || !platform::confirmBox("Remove " + name + " from the game?", true)) return;
    // The seat may have changed hands while the question waited.
    if (server->player(seat).name == name) server->disconnectsock(seat);
}
