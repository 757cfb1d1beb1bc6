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

}  // namespace

std::optional<InvitationLink> InvitationLink::parse(std::string_view text) {
    if (text.size() > kMaxLength || text.size() <= kScheme.size()) return std::nullopt;
    if (!equalsIgnoringCase(text.substr(0, kScheme.size()), kScheme)) return std::nullopt;
    std::string_view rest = text.substr(kScheme.size());
    if (rest.back() == '/') rest.remove_suffix(1);

    InvitationLink link;
    std::string_view portText;
    bool hasPort = false;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view inner = rest.substr(1, close - 1);
        const std::size_t percent = inner.find('%');
        const std::optional<in6_addr> a = ipv6(inner.substr(0, percent));
        if (!a) return std::nullopt;
        if (percent != std::string_view::npos &&
            (!isLinkLocal(*a) || !isZone(inner.substr(percent + 1))))
            return std::nullopt;
        link.address = std::string(inner);
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            portText = after.substr(1);
            hasPort = true;
        }
    } else {
        const std::size_t colon = rest.find(':');
        const std::string_view host = rest.substr(0, colon);
        if (!isHostName(host) || isNumericButNoIpv4(host)) return std::nullopt;
        link.address = std::string(host);
        if (colon != std::string_view::npos) {
            portText = rest.substr(colon + 1);
            hasPort = true;
        }
    }
    if (hasPort) {
        const std::optional<std::uint16_t> port = portOf(portText);
        if (!port) return std::nullopt;
        link.port = *port;
    }
    return link;
}

std::string InvitationLink::place() const {
    const bool v6 = address.find(':') != std::string::npos;
    if (port == kDefaultPort) return address;
    return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

std::string InvitationLink::browserLink() const {
    const bool v6 = address.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port) + "/";
}

std::string InvitationLink::text() const {
    const bool v6 = address.find(':') != std::string::npos;
    std::string out(kScheme);
    out += v6 ? "[" + address + "]" : address;
    if (port != kDefaultPort) out += ":" + std::to_string(port);
    return out;
}
