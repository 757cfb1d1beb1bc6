// UPnP IGD through libminiupnpc. Only devices whose description and control
// addresses lie on a directly attached network are spoken to, checked before
// each request.
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <cstring>
#include <string>

#include "net/routerforward.h"

namespace router::upnp {

namespace {

constexpr int kDiscoverMs = 2000;
constexpr int kNoSuchEntryInArray = 714;
constexpr int kConflictInMappingEntry = 718;
constexpr int kOnlyPermanentLeasesSupported = 725;

// The devices that answered from an attached network; the others are freed.
UPNPDev* attachedOnly(UPNPDev* found) {
    UPNPDev* kept = nullptr;
    UPNPDev** tail = &kept;
    while (found) {
        UPNPDev* next = found->pNext;
        found->pNext = nullptr;
        if (found->descURL && onAttachedNetwork(hostOfUrl(found->descURL))) {
            *tail = found;
            tail = &found->pNext;
        } else {
            freeUPNPDevlist(found);
        }
        found = next;
    }
    return kept;
}

struct Gateway {
    std::string controlUrl, serviceType, lanAddress;

    // Checked before each request: the network may have changed since it was found.
    bool reachable() const { return onAttachedNetwork(hostOfUrl(controlUrl)); }
    // And the forwarding must still point here: this machine may have another address now.
    bool pointsHere() const { return reachable() && isLocalAddress(lanAddress); }
};

bool findGateway(Gateway& gw) {
    // Gateways of the second version answer a search for the first, so one search,
    // one wait: asking for each kind in turn would wait two seconds for each.
    static const char* const kGateway[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                           nullptr};
    int error = 0;
    UPNPDev* devices = attachedOnly(
        upnpDiscoverDevices(kGateway, kDiscoverMs, nullptr, nullptr, 0, 0, 2, &error, 0));
    bool found = false;
    // Only the description is fetched here; the library's own choice of a gateway
    // would send requests to control addresses not yet checked.
    for (UPNPDev* d = devices; d && !found; d = d->pNext) {
        UPNPUrls urls{};
        IGDdatas data{};
        char lan[64] = {};
        if (!UPNP_GetIGDFromUrl(d->descURL, &urls, &data, lan, sizeof lan)) continue;
        gw.controlUrl = urls.controlURL ? urls.controlURL : "";
        gw.serviceType.assign(data.first.servicetype,
                              strnlen(data.first.servicetype, sizeof data.first.servicetype));
        gw.lanAddress.assign(lan, strnlen(lan, sizeof lan));
        FreeUPNPUrls(&urls);
        found = !gw.serviceType.empty() && gw.controlUrl.size() <= kMaxKept &&
                gw.serviceType.size() <= kMaxKept && gw.pointsHere();
    }
    freeUPNPDevlist(devices);
    return found;
}

enum class Entry { Free, Ours, Others, Unknown };

// What the router holds at outside port `outside`. An answer that fails or names
// no inside client says nothing either way.
Entry lookUp(const Gateway& gw, const std::string& outside, const std::string& inside) {
    char client[16] = {}, port[6] = {}, desc[80] = {}, enabled[4] = {}, lease[16] = {};
    const int r = UPNP_GetSpecificPortMappingEntry(gw.controlUrl.c_str(), gw.serviceType.c_str(),
                                                   outside.c_str(), "TCP", nullptr, client, port,
                                                   desc, enabled, lease);
    if (r == kNoSuchEntryInArray) return Entry::Free;
    const std::string who(client, strnlen(client, sizeof client));
    if (r != UPNPCOMMAND_SUCCESS || who.empty()) return Entry::Unknown;
    return who == gw.lanAddress && inside == std::string(port, strnlen(port, sizeof port))
               ? Entry::Ours
               : Entry::Others;
}

int add(const Gateway& gw, const std::string& outside, const std::string& inside, int lease) {
    const std::string leaseText = std::to_string(lease);
    return UPNP_AddPortMapping(gw.controlUrl.c_str(), gw.serviceType.c_str(), outside.c_str(),
                               inside.c_str(), gw.lanAddress.c_str(), kDescription, "TCP", nullptr,
                               leaseText.c_str());
}

std::string askOutsideAddress(const Gateway& gw) {
    char ip[40] = {};
    if (UPNP_GetExternalIPAddress(gw.controlUrl.c_str(), gw.serviceType.c_str(), ip) !=
        UPNPCOMMAND_SUCCESS)
        return {};
    const std::string text(ip, strnlen(ip, sizeof ip));
    return isIpv4(text) ? text : std::string();
}

Gateway gatewayOf(const Forwarding& f) {
    return {f.controlUrl, f.serviceType, f.insideAddress};
}

}  // namespace

Forwarding open(std::uint16_t insidePort, const Forwarding& held, const std::atomic<bool>& stop) {
    const bool renewal = held.via == Forwarding::Via::Upnp;
    Gateway gw;
    if (renewal)
        gw = gatewayOf(held);
    else if (!findGateway(gw))
        return {};
    if (!gw.pointsHere()) return {};
    const std::string inside = std::to_string(insidePort);
    // A renewal asks for the port it holds; a new forwarding starts at the game's port.
    const int first = renewal ? held.outsidePort : insidePort;
    for (int n = 0; n <= kOtherPorts && first + n <= 65535; ++n) {
        if (stop) return {};
        const std::string outside = std::to_string(first + n);
        const Entry entry = lookUp(gw, outside, inside);
        // The entry we hold counts as ours unless the router names another client.
        const bool ours = entry == Entry::Ours || (renewal && n == 0 && entry == Entry::Unknown);
        // Another machine's is never touched, nor one the router would not describe.
        if (entry != Entry::Free && !ours) continue;
        int lease = kLeaseSeconds;
        int r = add(gw, outside, inside, lease);
        if (r == kOnlyPermanentLeasesSupported) r = add(gw, outside, inside, lease = 0);
        if (r == kConflictInMappingEntry && !ours) continue;
        // Some routers call a renewal of one's own entry a conflict: it is still there.
        if (r == kConflictInMappingEntry)
            lease = renewal ? held.leaseSeconds : kLeaseSeconds;
        else if (r != UPNPCOMMAND_SUCCESS)
            return {};
        Forwarding f;
        f.via = Forwarding::Via::Upnp;
        f.insidePort = insidePort;
        f.outsidePort = std::uint16_t(first + n);
        f.outsideAddress = askOutsideAddress(gw);
        f.leaseSeconds = lease;
        f.controlUrl = gw.controlUrl;
        f.serviceType = gw.serviceType;
        f.insideAddress = gw.lanAddress;
        return f;
    }
    return {};
}

void close(const Forwarding& f) {
    const Gateway gw = gatewayOf(f);
    const std::string outside = std::to_string(f.outsidePort);
    // Only an entry the router confirms is still the one we made, even when this
    // machine has since moved to another address.
    if (!gw.reachable() || lookUp(gw, outside, std::to_string(f.insidePort)) != Entry::Ours) return;
    UPNP_DeletePortMapping(gw.controlUrl.c_str(), gw.serviceType.c_str(), outside.c_str(), "TCP",
                           nullptr);
}

std::string outsideAddress(const Forwarding& f) {
    const Gateway gw = gatewayOf(f);
    // Empty, as from a router gone, when the forwarding no longer points here.
    return gw.pointsHere() ? askOutsideAddress(gw) : std::string();
}

}  // namespace router::upnp
