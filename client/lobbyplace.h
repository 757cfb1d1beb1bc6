#pragma once

#include <QString>
#include <optional>

#include "net/invitationlink.h"

// The player's internet lobby, LOBBY[:PORT] (port 7774 unless given), kept in the
// settings file ("Lobby"; none by default), and his choices for listing a hosted
// table there ("Lobbylisting", off by default; "Lobbypublic", on by default).
namespace lobbyplace {

// The lobby set, or nothing.
std::optional<InvitationLink> current();

// LOBBY, or LOBBY:PORT when the port is not the lobby's default ([v6]:PORT).
QString text(const InvitationLink& lobby);

// Keeps `typed` as the lobby (empty clears it); the file is written only on a
// change. Empty when done, else why not, in words for the player.
QString save(const QString& typed);

// quivelo://LOBBY[:PORT]/ (a trailing "/" and no code) read as a lobby's place, the
// port the lobby's default unless given. A table's link may end in "/" too: the
// window asks before it takes such a link for a lobby.
std::optional<InvitationLink> fromLink(const QString& link);

bool listingWanted();
bool publicWanted();
// The host dialog's check box and radio buttons, written when the player changes them.
void rememberListing(bool on);
void rememberPublic(bool on);

}  // namespace lobbyplace
