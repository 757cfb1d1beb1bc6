// The default gateway from the kernel's routing table over rtnetlink, for NAT-PMP:
// libnatpmp reads /proc/net/route, which a service confined with ProcSubset=pid
// cannot see, while netlink stays open to it.
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "net/routerforward.h"

namespace router {

namespace {

constexpr int kMaxReads = 64;  // a routing table larger than this is not a home's
constexpr std::uint32_t kSequence = 7775;

// The gateway and metric of one route when it is an IPv4 default route of the main table.
bool defaultRoute(const nlmsghdr* h, std::uint32_t& gateway, std::uint32_t& metric) {
    if (h->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) return false;
    const auto* r = static_cast<const rtmsg*>(NLMSG_DATA(h));
    if (r->rtm_family != AF_INET || r->rtm_dst_len != 0 || r->rtm_type != RTN_UNICAST) return false;
    std::uint32_t table = r->rtm_table;
    gateway = 0;
    metric = 0;
    int left = int(RTM_PAYLOAD(h));
    for (auto* a = RTM_RTA(r); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
        if (RTA_PAYLOAD(a) != sizeof(std::uint32_t)) continue;
        std::uint32_t value = 0;
        std::memcpy(&value, RTA_DATA(a), sizeof value);
        if (a->rta_type == RTA_GATEWAY) gateway = value;
        if (a->rta_type == RTA_PRIORITY) metric = value;
        if (a->rta_type == RTA_TABLE) table = value;
    }
    return table == RT_TABLE_MAIN && gateway != 0;
}

}  // namespace

std::uint32_t defaultGateway() {
    const int s = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (s < 0) return 0;
    const timeval wait{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    struct {
        nlmsghdr h;
        rtmsg r;
    } request{};
    request.h.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.h.nlmsg_type = RTM_GETROUTE;
    request.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.h.nlmsg_seq = kSequence;
    request.r.rtm_family = AF_INET;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::uint32_t best = 0, bestMetric = 0;
    if (::sendto(s, &request, request.h.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) >= 0) {
        alignas(nlmsghdr) char buffer[16384];
        bool done = false;
        for (int reads = 0; !done && reads < kMaxReads; ++reads) {
            sockaddr_nl from{};
            socklen_t fromSize = sizeof from;
            const ssize_t got = ::recvfrom(s, buffer, sizeof buffer, 0,
                                           reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (got <= 0 || from.nl_pid != 0) break;  // only the kernel's word counts
            int left = int(got);
            for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left);
                 h = NLMSG_NEXT(h, left)) {
                if (h->nlmsg_seq != kSequence) continue;
                if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                std::uint32_t gateway = 0, metric = 0;
                if (h->nlmsg_type == RTM_NEWROUTE && defaultRoute(h, gateway, metric) &&
                    (!best || metric < bestMetric)) {
                    best = gateway;
                    bestMetric = metric;
                }
            }
        }
    }
    ::close(s);
    return best;
}

}  // namespace router
