#include "net/invitationlink.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view kScheme = "quivelo://";
constexpr std::size_t kMaxName = 253, kMaxLabel = 63;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == y;
           });
}

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Letters, digits and inner hyphens in labels of 1 to 63; no leading "-", which
// the program's command line would take for an option.
bool isHostName(std::string_view name) {
    if (name.empty() || name.size() > kMaxName) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('.', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view label = name.substr(start, end - start);
        if (label.empty() || label.size() > kMaxLabel) return false;
        if (label.front() == '-' || label.back() == '-') return false;
        if (!std::all_of(label.begin(), label.end(),
                         [](char c) { return isAsciiAlnum(c) || c == '-'; }))
            return false;
        start = end + 1;
    }
    return true;
}

// All digits and dots: then it must be a dotted IPv4 address, not a name.
bool isNumericButNoIpv4(std::string_view name) {
    if (!std::all_of(name.begin(), name.end(),
                     [](char c) { return c == '.' || (c >= '0' && c <= '9'); }))
        return false;
    const std::string copy(name);
    in_addr out{};
    return ::inet_pton(AF_INET, copy.c_str(), &out) != 1;
}

// An interface name, as a link-local address found on this machine carries it
// ("fe80::1%eth0"): short, and nothing a shell or a URL would read otherwise.
// It starts with a letter, so a URL's escaped "%25eth0" is not taken for one.
bool isZone(std::string_view zone) {
    return !zone.empty() && zone.size() <= 15 &&
           std::isalpha(static_cast<unsigned char>(zone[0])) &&
           std::all_of(zone.begin(), zone.end(),
                       [](char c) { return isAsciiAlnum(c) || c == '_' || c == '.' || c == '-'; });
}

std::optional<in6_addr> ipv6(std::string_view text) {
    if (text.size() > 45) return std::nullopt;  // INET6_ADDRSTRLEN - 1
    // inet_pton would stop at a zero byte and take what came before it.
    if (!std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        }))
        return std::nullopt;
    const std::string copy(text);
    in6_addr out{};
    if (::inet_pton(AF_INET6, copy.c_str(), &out) != 1) return std::nullopt;
    return out;
}

// fe80::/10: the only addresses whose meaning depends on the interface.
bool isLinkLocal(const in6_addr& a) {
    return a.s6_addr[0] == 0xfe && (a.s6_addr[1] & 0xc0) == 0x80;
}

std::optional<std::uint16_t> portOf(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    if (value == 0 || value > 65535) return std::nullopt;
    return std::uint16_t(value);
}

// ADDRESS[:PORT] of a link, `link.port` left as it is when no port is given.
bool readPlace(std::string_view rest, InvitationLink& link) {
    std::string_view portText;
    bool hasPort = false;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return false;
        const std::string_view inner = rest.substr(1, close - 1);
        const std::size_t percent = inner.find('%');
        const std::optional<in6_addr> a = ipv6(inner.substr(0, percent));
        if (!a) return false;
        if (percent != std::string_view::npos &&
            (!isLinkLocal(*a) || !isZone(inner.substr(percent + 1))))
            return false;
        link.address = std::string(inner);
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            portText = after.substr(1);
            hasPort = true;
        }
    } else {
        const std::size_t colon = rest.find(':');
        const std::string_view host = rest.substr(0, colon);
        if (!isHostName(host) || isNumericButNoIpv4(host)) return false;
        link.address = std::string(host);
        if (colon != std::string_view::npos) {
            portText = rest.substr(colon + 1);
            hasPort = true;
        }
    }
    if (hasPort) {
        const std::optional<std::uint16_t> port = portOf(portText);
        if (!port) return false;
        link.port = *port;
    }
    return true;
}

}  // namespace

std::string InvitationLink::normalizedCode(std::string_view text) {
    if (text.size() != kCodeLength) return {};
    std::string code;
    for (char c : text) {
        const char upper = char(std::toupper(static_cast<unsigned char>(c)));
        if (kCodeAlphabet.find(upper) == std::string_view::npos) return {};
        code += upper;
    }
    return code;
}

std::optional<InvitationLink> InvitationLink::parse(std::string_view text) {
    if (text.size() > kMaxLength || text.size() <= kScheme.size()) return std::nullopt;
    if (!equalsIgnoringCase(text.substr(0, kScheme.size()), kScheme)) return std::nullopt;
    std::string_view rest = text.substr(kScheme.size());
    if (rest.back() == '/') rest.remove_suffix(1);

    InvitationLink link;
    // A slash left inside is the lobby's: what follows it must be a code. An IPv6
    // address holds none, so the last one is the one.
    const std::size_t slash = rest.rfind('/');
    if (slash != std::string_view::npos) {
        link.code = normalizedCode(rest.substr(slash + 1));
        if (link.code.empty()) return std::nullopt;
        rest = rest.substr(0, slash);
        link.port = kDefaultLobbyPort;
    }
    if (!readPlace(rest, link)) return std::nullopt;
    return link;
}

std::optional<InvitationLink> InvitationLink::parseLobby(std::string_view place) {
    if (place.empty() || place.size() > kMaxLength - kScheme.size()) return std::nullopt;
    InvitationLink link;
    link.port = kDefaultLobbyPort;
    if (!readPlace(place, link)) return std::nullopt;
    return link;
}

std::string InvitationLink::place() const {
    const bool v6 = address.find(':') != std::string::npos;
    if (port == defaultPort()) return address;
    return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

std::string InvitationLink::browserLink() const {
    const bool v6 = address.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port) + "/" +
           code;
}

std::string InvitationLink::text() const {
    const bool v6 = address.find(':') != std::string::npos;
    std::string out(kScheme);
    out += v6 ? "[" + address + "]" : address;
    if (port != defaultPort()) out += ":" + std::to_string(port);
    if (!code.empty()) out += "/" + code;
    return out;
}
