#include "client/seating.h"

#include <QAction>
#include <QLabel>

#include "client/connectionwatch.h"
#include "client/diceboard.h"
#include "client/scorecards.h"
#include "client/seatkey.h"
#include "client/settings.h"
#include "client/tchat.h"
#include "client/tspylist.h"
#include "client/turnmarks.h"
#include "client/windows.h"
#include "net/farewell.h"
#include "net/protocol.h"
#include "net/tsock.h"

using protocol::Fields;
using protocol::Msg;

namespace {

bool isPlayerSeat(int seat) {
    return seat >= 1 && seat <= 4;
}

QString spyEntry(int seat, const QString& name) {
    return QString::number(seat) + ": " + name;
}

}  // namespace

Seating::Seating(Tchat& window) : w_(window) {}

void Seating::notice(const QString& text) {
    w_.addlinetochat(text, Tchat::systemColour());
}

void Seating::sendloginfo(const QByteArray& seatText) {
    ClientState& st = w_.state();
    st.myseat = protocol::toNumber(Fields(Msg::sendlogininfo, seatText).raw(0));
    st.loggedin = true;
    // Whoever sits in seat 1 starts the games, at a table of a dedicated host too.
    w_.StartGame1->setEnabled(st.ishost || st.myseat == 1);
    w_.StartTeamGame1->setEnabled(st.ishost || st.myseat == 1);
    // Back at the table this program last sat at: claim that seat, card and all. The
    // key goes only where it came from, whatever else the name or list reaches.
    const QByteArray key =
        st.ishost ? QByteArray() : seatkey::load(w_.sock->remoteAddress(), port());
    if (!key.isEmpty())
        w_.sock->Send(protocol::build(Msg::comeback, {st.myseat, QString::fromLatin1(key)}));
    w_.sock->Send(
        protocol::build(Msg::logininfo, {st.myseat, QString(protocol::kVersion), st.loginname}));
    // Asked after the login, so the login's own messages keep their order.
    w_.connection().liveness().loggedIn();
}

void Seating::seatkey(const QByteArray& data) {
    Fields f(Msg::seatkey, data);
    const ClientState& st = w_.state();
    if (f.number(0) != st.myseat || st.ishost) return;
    seatkey::save(w_.sock->remoteAddress(), port(), f.raw(1));
}

std::uint16_t Seating::port() const {
    return std::uint16_t(w_.sock->PortName().toUInt());
}

void Seating::newplayerinfo(const QByteArray& data) {
    Fields f(Msg::newplayerinfo, data);
    const int seat = f.number(0);
    const QString name = f.text(1);
    if (seat < 1) return;  // names no seat: nothing to show
    ClientState& st = w_.state();
    if (seat == st.myseat) {
        // The host may have changed the name (wire encoding, cleaning, making it
        // unique); the turn display compares with the name as the host knows it.
        st.myname = name;
        notice("You are Connected.");
        w_.settings().loadinifile();
        // Nothing else on the screen says that the game waits for the player.
        if (st.solo && !st.gameon)
            w_.addlinetochat("Press Space or choose File > Start Game to begin.",
                             Tchat::startColour());
    } else {
        notice(name + " is Connected.");
    }
    if (!isPlayerSeat(seat)) {
        if (Tspylist* spies = w_.windows().spylist) spies->addSpy(spyEntry(seat, name));
        notice(seat == st.myseat ? QString("You are spying.") : name + " is spying.");
    } else {
        auto* label = w_.control<QLabel>("label_playername", seat);
        label->setText(name);
        w_.scorecards().redraw(seat);
        label->show();
        w_.control<QWidget>("label_score", seat)->show();
        w_.control<QWidget>("stringgrid_player", seat)->show();
    }
    w_.loadchecklist();
}

void Seating::playerdisconnected(const QByteArray& data) {
    Fields f(Msg::playerdisconnected, data);
    const int seat = f.number(0);
    const QString name = f.text(1);
    ClientState& st = w_.state();
    if (seat == st.myseat) {
        st.loggedin = false;
        w_.close();
    }
    if (seat < 1) return;
    if (!isPlayerSeat(seat)) {
        Tspylist* spies = w_.windows().spylist;
        if (spies && spies->removeSpy(spyEntry(seat, name))) notice(name + " has left.");
    } else {
        auto* label = w_.control<QLabel>("label_playername", seat);
        const QString caption = label->text();
        if (caption != "<Waiting>" && caption != "Vuzi") notice(caption + " disconnected.");
        label->setText(seat == 2 ? "Vuzi" : "<Waiting>");
        w_.scorecards().redraw(seat);
        w_.control<QWidget>("image_eyes", seat)->hide();
        if (st.gameover) w_.turnMarks().leftAfterGame(seat);
    }
    w_.loadchecklist();
}

void Seating::loadboard(const QByteArray& data) {
    Fields f(Msg::loadboard, data);
    const int seat = f.number(0);
    const int number = f.number(1);
    const int marks = f.number(2);
    if (!isPlayerSeat(seat) || number < 15 || number > 21) return;
    w_.state().cardmarks[seat - 1][number - 15] = qBound(0, marks, 3);
    w_.scorecards().showScore(seat, f.text(3));
    w_.scorecards().redraw(seat);
}

void Seating::full() {
    w_.connection().end(farewell::kFull);
}

void Seating::havewrongversion(const QByteArray& data) {
    notice(Fields(Msg::havewrongversion, data).text(0) +
           " has a different version of the game then you.");
}

void Seating::wrongversion() {
    notice("You have a different version then the host.");
}

void Seating::clearall() {
    ClientState& st = w_.state();
    for (auto& seat : st.cardmarks)
        seat.fill(0);
    for (int n = 1; n <= 4; ++n)
        w_.control<QWidget>("image_eyes", n)->hide();
    w_.JustWatch1->setChecked(false);
    for (int n = 1; n <= 4; ++n) {
        w_.scorecards().redraw(n);
        w_.scorecards().showScore(n, "0");
    }
    w_.diceboard().cleardarts();  // also hides the thrown darts
}
