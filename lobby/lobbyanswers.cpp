/*
 * Builds the lobby's answer to a listing: one entry message per table the store shows, then an end
 * message carrying the number shown and the store's count of the rest.
 */
#include "lobby/lobbyanswers.h"

#include "lobby/addressrules.h"
#include "net/lobbymessages.h"

namespace lobbyanswers {

QByteArray entry(const TableStore::Table& t) {
    // The join address goes through plain, so an IPv4 peer seen on a dual-stack listener is
    // written dotted rather than as ::ffff:a.b.c.d.
    return lobbymsg::build(
        lobbymsg::kEntry,
        {t.code, lobbyaddress::plain(t.joinAddress()).toString(), QString::number(t.joinPort()),
         QString::number(t.players), QString::number(t.watching), t.playing ? "playing" : "waiting",
         t.relayed ? "relayed" : "direct", t.name});
}

QByteArray listing(const TableStore& store) {
    int more = 0;
    const QList<const TableStore::Table*> shown = store.listing(&more);
    QByteArray answer;
    for (const TableStore::Table* t : shown)
        answer += entry(*t);
    return answer +
           lobbymsg::build(lobbymsg::kEnd, {QString::number(shown.size()), QString::number(more)});
}

}  // namespace lobbyanswers
