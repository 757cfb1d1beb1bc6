#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Asking the home router to forward the game's TCP port to this machine, so that
// friends on the internet reach a table hosted at home: UPnP IGD first, NAT-PMP
// where no UPnP device answers. These calls block for seconds; PortForward runs
// them off the window's thread.
namespace router {

inline constexpr int kLeaseSeconds = 3600;
inline constexpr int kOtherPorts = 10;  // outside ports tried after the game's own
inline constexpr const char* kDescription = "Quivelo table";
// A router's text is outside input: what we keep of it is this long at most.
inline constexpr std::size_t kMaxKept = 200;

struct Forwarding {
    enum class Via { None, Upnp, NatPmp };
    Via via = Via::None;
    std::uint16_t insidePort = 0;  // always the game's own port
    std::uint16_t outsidePort = 0;
    std::string outsideAddress;  // dotted IPv4; empty when the router did not say
    int leaseSeconds = 0;        // 0: permanent
    // Where a UPnP forwarding is renewed and removed, and the address it points to.
    std::string controlUrl, serviceType, insideAddress;

    bool made() const { return via != Via::None; }
};

// Makes the forwarding, or renews `held` when it is one; Via::None when no router
// on a directly attached network would, or when `stop` is set before it is made.
Forwarding open(std::uint16_t insidePort, const Forwarding& held, const std::atomic<bool>& stop);
// Removes what open made, when the router confirms the entry is still ours.
void close(const Forwarding& forwarding);
// The outside address the router that holds `forwarding` gives now; empty when it
// does not answer.
std::string outsideAddress(const Forwarding& forwarding);

namespace upnp {
Forwarding open(std::uint16_t insidePort, const Forwarding& held, const std::atomic<bool>& stop);
void close(const Forwarding& forwarding);
std::string outsideAddress(const Forwarding& forwarding);
}  // namespace upnp

namespace natpmp {
Forwarding open(std::uint16_t insidePort, const Forwarding& held);
void close(const Forwarding& forwarding);
std::string outsideAddress(const Forwarding& forwarding);
}  // namespace natpmp

// The IPv4 default gateway of the main routing table, asked of the kernel over
// netlink, in network byte order; 0 when there is none.
std::uint32_t defaultGateway();

// True for a dotted IPv4 address that the internet can route to this router: not in
// the private ranges, the provider's shared range 100.64.0.0/10, loopback,
// link-local or the unspecified address.
bool isPublic(const std::string& address);
bool isIpv4(const std::string& address);
// True when an address (or the host of an http:// URL) lies on a network this
// machine is directly attached to.
bool onAttachedNetwork(const std::string& address);
std::string hostOfUrl(const std::string& url);
// True when the address is one of this machine's own, loopback aside.
bool isLocalAddress(const std::string& address);

}  // namespace router
