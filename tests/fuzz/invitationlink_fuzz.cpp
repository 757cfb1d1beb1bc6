// Any bytes as a link: an accepted link names a nonempty address of safe characters
// that cannot pass for an option, a zone ("%" and an interface name) only on a
// link-local IPv6 address (fe80::/10), a code only of six characters of the code
// alphabet in upper case, and its own text reads back to the same table.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/invitationlink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto link = InvitationLink::parse(text);
    if (!link) return 0;
    if (text.size() > InvitationLink::kMaxLength || link->address.empty() ||
        link->address.front() == '-' || link->port == 0)
        std::abort();
    const std::size_t percent = link->address.find('%');
    if (percent != std::string::npos) {
        in6_addr a{};
        const std::string bare = link->address.substr(0, percent);
        if (::inet_pton(AF_INET6, bare.c_str(), &a) != 1 || a.s6_addr[0] != 0xfe ||
            (a.s6_addr[1] & 0xc0) != 0x80 || link->address.size() - percent - 1 > 15)
            std::abort();
    }
    for (std::size_t i = 0; i < link->address.size(); ++i) {
        const char c = link->address[i];
        const bool inZone = percent != std::string::npos && i > percent;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || (c == ':' && !inZone) || (c == '%' && i == percent) ||
              (c == '_' && inZone)))
            std::abort();
    }
    if (!link->code.empty() &&
        (link->code.size() != InvitationLink::kCodeLength ||
         link->code.find_first_not_of(InvitationLink::kCodeAlphabet) != std::string::npos))
        std::abort();
    const auto again = InvitationLink::parse(link->text());
    if (!again || again->address != link->address || again->port != link->port ||
        again->code != link->code)
        std::abort();
    return 0;
}
