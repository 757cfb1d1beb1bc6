#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "net/invitationlink.h"

class Tchat;

// Invitation links on the player's side: a link that names a table, on the command
// line or sent by a later copy, and the links this machine's addresses give.
namespace invitation {

// The link `text` names, or nothing when it is not an invitation link.
std::optional<InvitationLink> read(const QString& text);

// A lobby's link to a table by its code, quivelo://LOBBY[:PORT]/CODE, or nothing.
std::optional<InvitationLink> readCode(const QString& text);

// The text of any link the window opens (a table's, a code's, a lobby's), as a
// later copy passes it on; empty when `text` is none.
QString linkText(const QString& text);

// Links to one table at several addresses, separated by commas, all at one port:
// their addresses joined by commas, which a connection tries in turn.
std::optional<InvitationLink> readList(const QString& text);

// The name a link joins under: the one last confirmed in the host-or-join dialog,
// or the user's login name.
QString playerName();

// A later copy was opened with `text`: when it is a link, asks "Leave this game
// and join ADDRESS?" and on "Yes" hands over to a copy that joins it. One question
// at a time; links that arrive while it is open are dropped. A lobby's own link
// opens Play with Others on its tables instead.
void offerJoin(Tchat& window, const QString& text);

// A link for each address of this machine that others can reach (IPv6 in
// brackets), or the loopback link when there is none.
QStringList linksToThisMachine(quint16 port = InvitationLink::kDefaultPort);

// The same table for a browser, http://ADDRESS:PORT/, or empty when `link` is no
// invitation link.
QString browserLink(const QString& link);

}  // namespace invitation
