#include <arpa/inet.h>

#include <QHostAddress>
#include <QNetworkInterface>

#include "net/lannetworks.h"
#include "net/routerforward.h"

namespace router {

bool isIpv4(const std::string& address) {
    in_addr a{};
    return ::inet_pton(AF_INET, address.c_str(), &a) == 1;
}

bool isPublic(const std::string& address) {
    in_addr a{};
    if (::inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
    const std::uint32_t ip = ntohl(a.s_addr);
    struct Range {
        std::uint32_t base;
        int bits;
    };
    static constexpr Range kNotPublic[] = {
        {0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},
        {0xA9FE0000, 16}, {0xAC100000, 12}, {0xC0A80000, 16}, {0xE0000000, 3},
    };
    for (const Range& r : kNotPublic)
        if ((ip >> (32 - r.bits)) == (r.base >> (32 - r.bits))) return false;
    return true;
}

std::string hostOfUrl(const std::string& url) {
    const std::string scheme = "http://";
    if (url.size() > kMaxKept || url.compare(0, scheme.size(), scheme) != 0) return {};
    std::string rest = url.substr(scheme.size());
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (rest.starts_with('[')) {
        const auto end = rest.find(']');
        return end == std::string::npos ? std::string() : rest.substr(1, end - 1);
    }
    return rest.substr(0, rest.find(':'));
}

bool onAttachedNetwork(const std::string& address) {
    const QHostAddress a(QString::fromStdString(address));
    if (a.isNull() || a.isLoopback()) return false;
    // A fresh look each time: this runs off the window's thread, a few times an hour.
    lan::Networks networks;
    return networks.attached(a);
}

bool isLocalAddress(const std::string& address) {
    const QHostAddress a(QString::fromStdString(address));
    return !a.isNull() && !a.isLoopback() && QNetworkInterface::allAddresses().contains(a);
}

}  // namespace router
