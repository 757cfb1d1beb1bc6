// UPnP IGD through libminiupnpc. Only devices whose description and control
// addresses lie on a directly attached network are spoken to.
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <cstring>
#include <string>

#include "net/routerforward.h"

namespace router::upnp {

namespace {

constexpr int kDiscoverMs = 2000;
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
};

bool findGateway(Gateway& gw) {
    // Gateways of the second version answer a search for the first, so one search,
    // one wait: asking for each kind in turn would wait two seconds for each.
    static const char* const kGateway[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                           nullptr};
    int error = 0;
    UPNPDev* devices = attachedOnly(
        upnpDiscoverDevices(kGateway, kDiscoverMs, nullptr, nullptr, 0, 0, 2, &error, 0));
    if (!devices) return false;
    UPNPUrls urls{};
    IGDdatas data{};
    char lan[64] = {};
    const int found = UPNP_GetValidIGD(devices, &urls, &data, lan, sizeof lan);
    freeUPNPDevlist(devices);
    if (found == 1 || found == 2) {
        gw.controlUrl = urls.controlURL ? urls.controlURL : "";
        gw.serviceType.assign(data.first.servicetype,
                              strnlen(data.first.servicetype, sizeof data.first.servicetype));
        gw.lanAddress = lan;
    }
    if (found) FreeUPNPUrls(&urls);
    // The description names the control address: it too must be on our network.
    return (found == 1 || found == 2) && gw.controlUrl.size() <= kMaxKept &&
           gw.serviceType.size() <= kMaxKept && onAttachedNetwork(hostOfUrl(gw.controlUrl)) &&
           onAttachedNetwork(gw.lanAddress);
}

// Whether outside port `outside` is free for us: unused, or already ours.
bool freeForUs(const Gateway& gw, const std::string& outside, const std::string& inside) {
    char client[16] = {}, port[6] = {}, desc[80] = {}, enabled[4] = {}, lease[16] = {};
    const int r = UPNP_GetSpecificPortMappingEntry(gw.controlUrl.c_str(), gw.serviceType.c_str(),
                                                   outside.c_str(), "TCP", nullptr, client, port,
                                                   desc, enabled, lease);
    if (r != UPNPCOMMAND_SUCCESS) return true;  // no such entry (714), or cannot tell
    return gw.lanAddress == std::string(client, strnlen(client, sizeof client)) &&
           inside == std::string(port, strnlen(port, sizeof port));
}

int add(const Gateway& gw, const std::string& outside, const std::string& inside, int lease) {
    const std::string leaseText = std::to_string(lease);
    return UPNP_AddPortMapping(gw.controlUrl.c_str(), gw.serviceType.c_str(), outside.c_str(),
                               inside.c_str(), gw.lanAddress.c_str(), kDescription, "TCP", nullptr,
                               leaseText.c_str());
}

std::string outsideAddress(const Gateway& gw) {
    char ip[40] = {};
    if (UPNP_GetExternalIPAddress(gw.controlUrl.c_str(), gw.serviceType.c_str(), ip) !=
        UPNPCOMMAND_SUCCESS)
        return {};
    const std::string text(ip, strnlen(ip, sizeof ip));
    return isIpv4(text) ? text : std::string();
}

}  // namespace

Forwarding open(std::uint16_t insidePort, const Forwarding& held) {
    Gateway gw;
    if (held.via == Forwarding::Via::Upnp)
        gw = {held.controlUrl, held.serviceType, held.insideAddress};
    else if (!findGateway(gw))
        return {};
    const std::string inside = std::to_string(insidePort);
    // A renewal asks for the port it holds; a new forwarding starts at the game's port.
    const int first = held.made() ? held.outsidePort : insidePort;
    for (int n = 0; n <= kOtherPorts && first + n <= 65535; ++n) {
        const std::string outside = std::to_string(first + n);
        if (!freeForUs(gw, outside, inside)) continue;  // another machine's: never touched
        int lease = kLeaseSeconds;
        int r = add(gw, outside, inside, lease);
        if (r == kOnlyPermanentLeasesSupported) r = add(gw, outside, inside, lease = 0);
        if (r == kConflictInMappingEntry) continue;
        if (r != UPNPCOMMAND_SUCCESS) return {};
        Forwarding f;
        f.via = Forwarding::Via::Upnp;
        f.insidePort = insidePort;
        f.outsidePort = std::uint16_t(first + n);
        f.outsideAddress = outsideAddress(gw);
        f.leaseSeconds = lease;
        f.controlUrl = gw.controlUrl;
        f.serviceType = gw.serviceType;
        f.insideAddress = gw.lanAddress;
        return f;
    }
    return {};
}

void close(const Forwarding& f) {
    // Only what we hold: the entry must still point at us.
    const Gateway gw{f.controlUrl, f.serviceType, f.insideAddress};
    const std::string outside = std::to_string(f.outsidePort);
    if (!freeForUs(gw, outside, std::to_string(f.insidePort))) return;
    UPNP_DeletePortMapping(gw.controlUrl.c_str(), gw.serviceType.c_str(), outside.c_str(), "TCP",
                           nullptr);
}

}  // namespace router::upnp
