// Any bytes as a link: an accepted link names a nonempty address of safe characters
// that cannot pass for an option, and its own text reads back to the same table.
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
    for (char c : link->address)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == ':'))
            std::abort();
    const auto again = InvitationLink::parse(link->text());
    if (!again || again->address != link->address || again->port != link->port) std::abort();
    return 0;
}
