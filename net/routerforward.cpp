/*
 * Dispatches open, close and outsideAddress to the UPnP or NAT-PMP code according to the
 * forwarding's Via; Via::None reaches neither.
 */
#include "net/routerforward.h"

namespace router {

Forwarding open(std::uint16_t insidePort, const Forwarding& held, const std::atomic<bool>& stop) {
    // A held NAT-PMP forwarding is renewed by NAT-PMP alone, without asking UPnP.
    if (held.via == Forwarding::Via::NatPmp) return natpmp::open(insidePort, held);
    Forwarding f = upnp::open(insidePort, held, stop);
    // NAT-PMP is asked where UPnP made nothing, and renews only its own.
    return f.made() || held.made() || stop ? f : natpmp::open(insidePort, held);
}

void close(const Forwarding& f) {
    if (f.via == Forwarding::Via::Upnp) upnp::close(f);
    if (f.via == Forwarding::Via::NatPmp) natpmp::close(f);
}

std::string outsideAddress(const Forwarding& f) {
    if (f.via == Forwarding::Via::Upnp) return upnp::outsideAddress(f);
    if (f.via == Forwarding::Via::NatPmp) return natpmp::outsideAddress(f);
    return {};
}

}  // namespace router
