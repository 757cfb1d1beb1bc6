#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An invitation to a table: quivelo://ADDRESS[:PORT], an IPv6 address in brackets
// (a link-local one, fe80::/10, with its zone, as the table list on this machine
// makes it; no other address has a zone).
// Links arrive from browsers and chat programs, so reading one is strict: anything
// beyond a scheme, an address, a port and one trailing "/" is refused.
struct InvitationLink {
    static constexpr std::uint16_t kDefaultPort = 7775;
    static constexpr std::size_t kMaxLength = 300;  // a 253-byte name, scheme and port

    std::string address;  // a host name, dotted IPv4, or IPv6 (and %zone) without brackets
    std::uint16_t port = kDefaultPort;

    static std::optional<InvitationLink> parse(std::string_view text);
    // The link's own text, the port left out when it is the default.
    std::string text() const;
    // ADDRESS, or ADDRESS:PORT when the port is not the default ([v6]:PORT).
    std::string place() const;
    // The same table for a browser: http://ADDRESS:PORT/ ([v6]:PORT), the port always
    // given because a browser's default is not the game's.
    std::string browserLink() const;
};
