#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// An invitation to a table: quivelo://ADDRESS[:PORT], an IPv6 address in brackets
// (a link-local one, fe80::/10, with its zone, as the table list on this machine
// makes it; no other address has a zone); or a table known to an internet lobby by
// its code: quivelo://LOBBY[:PORT]/CODE, where the port is the lobby's.
// Links arrive from browsers and chat programs, so reading one is strict: anything
// beyond a scheme, an address, a port, a code and one trailing "/" is refused.
struct InvitationLink {
    static constexpr std::uint16_t kDefaultPort = 7775;
    static constexpr std::uint16_t kDefaultLobbyPort = 7774;
    static constexpr std::size_t kMaxLength = 300;  // a 253-byte name, scheme and port
    static constexpr std::size_t kCodeLength = 6;
    // No 0/O or 1/I/L: a code is read aloud and typed from a screen.
    static constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

    std::string address;  // a host name, dotted IPv4, or IPv6 (and %zone) without brackets
    std::uint16_t port = kDefaultPort;
    std::string code;  // a lobby's code for the table, upper case; empty for a table's own link

    InvitationLink() = default;
    InvitationLink(std::string address, std::uint16_t port, std::string code = {})
        : address(std::move(address)), port(port), code(std::move(code)) {}

    static std::optional<InvitationLink> parse(std::string_view text);
    // A lobby's place as a host is told it, LOBBY[:PORT] (no scheme, no code): the
    // port defaults to the lobby's.
    static std::optional<InvitationLink> parseLobby(std::string_view place);
    // The code in upper case when `text` is one, else empty.
    static std::string normalizedCode(std::string_view text);

    // The port a link leaves out: the lobby's for a link with a code, else the game's.
    std::uint16_t defaultPort() const { return code.empty() ? kDefaultPort : kDefaultLobbyPort; }
    // The link's own text, the port left out when it is the default.
    std::string text() const;
    // ADDRESS, or ADDRESS:PORT when the port is not the default ([v6]:PORT).
    std::string place() const;
    // The same table for a browser: http://ADDRESS:PORT/ ([v6]:PORT), the port always
    // given because a browser's default is not the game's; with a code, the lobby's
    // page for it, http://LOBBY:PORT/CODE.
    std::string browserLink() const;
};
