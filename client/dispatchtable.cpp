/*
 * Binds each command name the host sends to the client part that handles it, so the queue can pass
 * an incoming message's payload on by name. Turn and dice commands go to the dice board, turn
 * results and winners to the score cards, joining and seat traffic to the seating, and connection
 * commands to the window's connection. The handlers hold references to the window and its parts,
 * so these must outlive any dispatch through the queue.
 */
#include "client/dispatchtable.h"

#include "chat/chatreceived.h"
#include "client/connectionwatch.h"
#include "client/diceboard.h"
#include "client/messagequeue.h"
#include "client/scorecards.h"
#include "client/seating.h"
#include "client/tchat.h"
#include "client/watching.h"
#include "net/wiretext.h"

void registerDispatchTable(Tchat& w, ClientQueue& q) {
    Seating& seating = w.seating();
    DiceBoard& board = w.diceboard();
    ScoreCards& cards = w.scorecards();
    // Chat and action lines both arrive wire-encoded, and one decoder and one chat display serve
    // both.
    auto chatLine = [&w](const QByteArray& d) { chatrecieved(*w.mainchat, wiretext::decode(d)); };
    q.addHandler("CMD_sendlogininfo", [&](const QByteArray& d) { seating.sendloginfo(d); });
    q.addHandler("CMD_chat", chatLine);
    q.addHandler("CMD_action", chatLine);
    q.addHandler("CMD_newplayerinfo", [&](const QByteArray& d) { seating.newplayerinfo(d); });
    // A newcomer and the players already present share one handler, so both payloads must take the
    // same form.
    q.addHandler("CMD_existingplayers", [&](const QByteArray& d) { seating.newplayerinfo(d); });
    q.addHandler("CMD_playerdisconnected",
                 [&](const QByteArray& d) { seating.playerdisconnected(d); });
    q.addHandler("CMD_startgame", [&](const QByteArray& d) { board.startthegame(d); });
    q.addHandler("CMD_nextplayer", [&](const QByteArray& d) { board.getnextplayer(d); });
    q.addHandler("CMD_thedart", [&](const QByteArray& d) { board.loaddice(d); });
    q.addHandler("CMD_placedice", [&](const QByteArray& d) { board.placedice(d); });
    q.addHandler("CMD_endturn", [&](const QByteArray& d) { cards.endturn(d); });
    q.addHandler("CMD_winner", [&](const QByteArray& d) { cards.winner(d); });
    // These commands carry nothing the client reads, so their handlers ignore the payload.
    q.addHandler("CMD_full", [&](const QByteArray&) { seating.full(); });
    q.addHandler("CMD_havewrongversion", [&](const QByteArray& d) { seating.havewrongversion(d); });
    q.addHandler("CMD_wrongversion", [&](const QByteArray&) { seating.wrongversion(); });
    q.addHandler("CMD_loadboard", [&](const QByteArray& d) { seating.loadboard(d); });
    q.addHandler("CMD_justwatching", [&](const QByteArray& d) { w.watching().justwatching(d); });
    q.addHandler("CMD_goodbye", [&](const QByteArray& d) { w.connection().goodbye(d); });
    // This only marks the connection as alive; the payload is ignored.
    q.addHandler("CMD_iamhere", [&](const QByteArray&) { w.connection().liveness().answered(); });
    q.addHandler("CMD_seatkey", [&](const QByteArray& d) { seating.seatkey(d); });
    q.addHandler("CMD_winningseats", [&](const QByteArray& d) { cards.winningseats(d); });
    q.addHandler("CMD_throwcount", [&](const QByteArray& d) { board.throwcount(d); });
}
