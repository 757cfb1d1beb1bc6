// What the host makes of a router's answers: which outside addresses the internet
// reaches, and where a device says its controls are.
#include <gtest/gtest.h>

#include "net/routerforward.h"

TEST(RouterAddress, OnlyARoutableIpv4AddressIsPublic) {
    for (const char* a : {"1.2.3.4", "100.63.255.255", "100.128.0.0", "172.32.0.1", "9.255.255.255",
                          "192.169.0.1", "223.255.255.255"})
        EXPECT_TRUE(router::isPublic(a)) << a;
    // Private ranges, the provider's shared range, loopback, link-local, unspecified,
    // multicast, and anything that is no dotted IPv4 address.
    for (const char* a : {"10.0.0.1", "100.64.0.1", "100.127.255.255", "172.16.0.1", "172.31.9.9",
                          "192.168.1.1", "127.0.0.1", "169.254.3.3", "0.0.0.0", "224.0.0.1",
                          "255.255.255.255", "", "1.2.3", "1.2.3.4 ", "::1", "example.org"})
        EXPECT_FALSE(router::isPublic(a)) << a;
}

TEST(RouterAddress, TheHostOfADevicesAddressIsReadStrictly) {
    EXPECT_EQ(router::hostOfUrl("http://10.78.0.1:34751/rootDesc.xml"), "10.78.0.1");
    EXPECT_EQ(router::hostOfUrl("http://[fe80::1]:5000/ctl"), "fe80::1");
    EXPECT_EQ(router::hostOfUrl("http://10.0.0.1"), "10.0.0.1");
    EXPECT_EQ(router::hostOfUrl("https://10.0.0.1/"), "");
    EXPECT_EQ(router::hostOfUrl("http://" + std::string(300, 'a')), "") << "too long to keep";
    // Neither loopback nor an address on no attached network is a router of ours.
    EXPECT_FALSE(router::onAttachedNetwork("127.0.0.1"));
    EXPECT_FALSE(router::onAttachedNetwork("203.0.113.9"));
    EXPECT_FALSE(router::onAttachedNetwork("not an address"));
}
