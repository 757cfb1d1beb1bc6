/*
 * Reads and writes the lobby place and the two listing switches in the settings file, opening the
 * file anew on each call. save checks typed text with InvitationLink::parseLobby and stores it in
 * text()'s short form, and current reads it back through the same parser. fromLink accepts a lobby
 * link only in the scheme's trailing-slash form.
 */
#include "client/lobbyplace.h"

#include <cstdio>

#include "client/settings.h"
#include "net/lannetworks.h"
#include "platform/inifile.h"

namespace lobbyplace {

namespace {

const QString kLobbyKey = "Lobby";
const QString kListingKey = "Lobbylisting";
const QString kPublicKey = "Lobbypublic";
const QString kScheme = "quivelo://";

void remember(const QString& key, bool on) {
    try {
        platform::settingsFile().writeString(Settings::kSection, key, on ? "true" : "false");
    } catch (const platform::EIniWrite& e) {
        // A failed write is only reported on stderr; the switch stays unsaved and the caller goes
        // on.
        std::fprintf(stderr, "quivelo: %s\n", e.what());
    }
}

}  // namespace

std::optional<InvitationLink> current() {
    const QString kept =
        platform::settingsFile().readString(Settings::kSection, kLobbyKey, "").trimmed();
    if (kept.isEmpty()) return std::nullopt;
    return InvitationLink::parseLobby(kept.toStdString());
}

QString text(const InvitationLink& lobby) {
    const QString address = QString::fromStdString(lobby.address);
    if (lobby.port != InvitationLink::kDefaultLobbyPort)
        return lan::addressWithPort(address, lobby.port);
    return address;
}

QString save(const QString& typed) {
    const QString place = typed.trimmed();
    QString value;
    if (!place.isEmpty()) {
        const auto lobby = InvitationLink::parseLobby(place.toStdString());
        if (!lobby)
            return QString(
                       "\"%1\" is no lobby. Type its name or address, and \":PORT\" when it "
                       "is not 7774, such as lobby.example.org or 192.0.2.7:8000.")
                .arg(place.left(60));
        value = text(*lobby);
    }
    const platform::IniFile settings = platform::settingsFile();
    // The stored text is compared after trimming, and text() has dropped a default port, so
    // retyping the kept lobby with ":7774" added writes nothing.
    if (settings.readString(Settings::kSection, kLobbyKey, "").trimmed() == value) return {};
    try {
        settings.writeString(Settings::kSection, kLobbyKey, value);
    } catch (const platform::EIniWrite& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

std::optional<InvitationLink> fromLink(const QString& link) {
    if (!link.endsWith('/') || !link.startsWith(kScheme, Qt::CaseInsensitive)) return std::nullopt;
    const auto table = InvitationLink::parse(link.toStdString());
    if (!table || !table->code.empty()) return std::nullopt;
    const QString place = link.mid(kScheme.size()).chopped(1);
    return InvitationLink::parseLobby(place.toStdString());
}

bool listingWanted() {
    // Only the exact text "true" turns listing on, while publicWanted turns off only on "false";
    // any other stored text keeps each switch at its default.
    return platform::settingsFile().readString(Settings::kSection, kListingKey, "false") == "true";
}

bool publicWanted() {
    return platform::settingsFile().readString(Settings::kSection, kPublicKey, "true") != "false";
}

void rememberListing(bool on) {
    remember(kListingKey, on);
}

void rememberPublic(bool on) {
    remember(kPublicKey, on);
}

}  // namespace lobbyplace
