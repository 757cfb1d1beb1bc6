// NAT-PMP through libnatpmp, asked of the default gateway only when it lies on a
// directly attached network. The gateway comes from netlink, not from the
// library's own look in /proc; libnatpmp takes answers from the gateway alone.
#include <arpa/inet.h>
#include <natpmp.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

#include "net/routerforward.h"

namespace router::natpmp {

namespace {

constexpr int kAnswerMs = 3000;  // for each request, its repeats included
constexpr int kCloseMs = 1000;

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The answer to the request just sent, repeated as libnatpmp repeats it.
bool answer(natpmp_t& n, natpmpresp_t& response, int withinMs) {
    const std::int64_t deadline = nowMs() + withinMs;
    for (;;) {
        const int r = readnatpmpresponseorretry(&n, &response);
        if (r >= 0) return true;
        if (r != NATPMP_TRYAGAIN) return false;
        timeval t{};
        if (getnatpmprequesttimeout(&n, &t) < 0) return false;
        const std::int64_t left = deadline - nowMs();
        if (left <= 0) return false;
        pollfd p{n.s, POLLIN, 0};
        ::poll(&p, 1, int(std::clamp<std::int64_t>(t.tv_sec * 1000 + t.tv_usec / 1000, 1, left)));
    }
}

// A session with the default gateway, when it is on an attached network.
struct Session {
    natpmp_t n{};
    bool open = false;
    Session() {
        const in_addr gw{defaultGateway()};
        char text[INET_ADDRSTRLEN] = {};
        if (!gw.s_addr || !::inet_ntop(AF_INET, &gw, text, sizeof text) || !onAttachedNetwork(text))
            return;
        open = initnatpmp(&n, 1, gw.s_addr) >= 0;
    }
    ~Session() { close(); }
    void close() {
        if (open) closenatpmp(&n);
        open = false;
    }
};

}  // namespace

namespace {

// The router's outside address, dotted; false when it does not say.
bool publicAddress(Session& s, std::string& address) {
    natpmpresp_t r{};
    if (!s.open || sendpublicaddressrequest(&s.n) < 0 || !answer(s.n, r, kAnswerMs) ||
        r.type != NATPMP_RESPTYPE_PUBLICADDRESS)
        return false;
    char text[INET_ADDRSTRLEN] = {};
    address = ::inet_ntop(AF_INET, &r.pnu.publicaddress.addr, text, sizeof text) ? text : "";
    return true;
}

}  // namespace

Forwarding open(std::uint16_t insidePort, const Forwarding& held) {
    Session s;
    std::string address;
    if (!publicAddress(s, address)) return {};
    natpmpresp_t r{};
    // The router picks another outside port when the one asked for is taken.
    const std::uint16_t wanted = held.made() ? held.outsidePort : insidePort;
    if (sendnewportmappingrequest(&s.n, NATPMP_PROTOCOL_TCP, insidePort, wanted, kLeaseSeconds) <
            0 ||
        !answer(s.n, r, kAnswerMs) || r.type != NATPMP_RESPTYPE_TCPPORTMAPPING ||
        r.pnu.newportmapping.privateport != insidePort || r.pnu.newportmapping.lifetime == 0 ||
        r.pnu.newportmapping.mappedpublicport == 0)
        return {};
    Forwarding f;
    f.via = Forwarding::Via::NatPmp;
    f.insidePort = insidePort;
    f.outsidePort = r.pnu.newportmapping.mappedpublicport;
    f.outsideAddress = address;
    f.leaseSeconds = int(std::min<std::uint32_t>(r.pnu.newportmapping.lifetime, kLeaseSeconds));
    return f;
}

void close(const Forwarding& f) {
    Session s;
    natpmpresp_t r{};
    // A lifetime of 0 removes this machine's forwarding of the inside port.
    if (s.open && sendnewportmappingrequest(&s.n, NATPMP_PROTOCOL_TCP, f.insidePort, 0, 0) >= 0)
        answer(s.n, r, kCloseMs);
}

std::string outsideAddress(const Forwarding&) {
    Session s;
    std::string address;
    return publicAddress(s, address) ? address : std::string();
}

}  // namespace router::natpmp
