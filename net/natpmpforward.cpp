// NAT-PMP through libnatpmp, asked of the default gateway only when it lies on a
// directly attached network. libnatpmp takes answers from the gateway alone.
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
        if (initnatpmp(&n, 0, 0) < 0) return;
        open = true;
        char text[INET_ADDRSTRLEN] = {};
        in_addr gw{n.gateway};
        if (!::inet_ntop(AF_INET, &gw, text, sizeof text) || !onAttachedNetwork(text)) close();
    }
    ~Session() { close(); }
    void close() {
        if (open) closenatpmp(&n);
        open = false;
    }
};

}  // namespace

Forwarding open(std::uint16_t insidePort, const Forwarding& held) {
    Session s;
    natpmpresp_t r{};
    if (!s.open || sendpublicaddressrequest(&s.n) < 0 || !answer(s.n, r, kAnswerMs) ||
        r.type != NATPMP_RESPTYPE_PUBLICADDRESS)
        return {};
    char address[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &r.pnu.publicaddress.addr, address, sizeof address);
    // The router picks another outside port when the one asked for is taken.
    const std::uint16_t wanted = held.made() ? held.outsidePort : insidePort;
    if (sendnewportmappingrequest(&s.n, NATPMP_PROTOCOL_TCP, insidePort, wanted, kLeaseSeconds) <
            0 ||
        !answer(s.n, r, kAnswerMs) || r.type != NATPMP_RESPTYPE_TCPPORTMAPPING ||
        r.pnu.newportmapping.privateport != insidePort || r.pnu.newportmapping.lifetime == 0)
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

}  // namespace router::natpmp
