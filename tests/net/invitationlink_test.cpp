// Invitation links come from browsers and chat programs: the reader takes exactly
// quivelo://ADDRESS[:PORT] and refuses everything else.
#include <gtest/gtest.h>

#include <string>

#include "net/invitationlink.h"

TEST(InvitationLink, ReadsAddressAndPortAndRefusesEverythingElse) {
    struct Accepted {
        std::string text, address;
        int port;
        std::string canonical;
    };
    const Accepted accepted[] = {
        {"quivelo://192.0.2.7", "192.0.2.7", 7775, "quivelo://192.0.2.7"},
        {"QuiVelo://192.0.2.7:7776/", "192.0.2.7", 7776, "quivelo://192.0.2.7:7776"},
        {"quivelo://game-host.example.org:7775", "game-host.example.org", 7775,
         "quivelo://game-host.example.org"},
        {"quivelo://[fd77::1]:7775", "fd77::1", 7775, "quivelo://[fd77::1]"},
        {"quivelo://[2001:db8::42]:65535/", "2001:db8::42", 65535,
         "quivelo://[2001:db8::42]:65535"},
        {"quivelo://[::ffff:192.0.2.7]", "::ffff:192.0.2.7", 7775, "quivelo://[::ffff:192.0.2.7]"},
        {"quivelo://localhost:1", "localhost", 1, "quivelo://localhost:1"},
        {"quivelo://[fe80::1%veth0]:7777", "fe80::1%veth0", 7777, "quivelo://[fe80::1%veth0]:7777"},
    };
    for (const Accepted& a : accepted) {
        const auto link = InvitationLink::parse(a.text);
        ASSERT_TRUE(link) << a.text;
        EXPECT_EQ(link->address, a.address) << a.text;
        EXPECT_EQ(link->port, a.port) << a.text;
        EXPECT_EQ(link->text(), a.canonical) << a.text;
        EXPECT_TRUE(InvitationLink::parse(link->text())) << "its own text reads back";
    }
    const std::string longName = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                 std::string(63, 'c') + "." + std::string(61, 'd');
    ASSERT_EQ(longName.size(), 253u);
    EXPECT_TRUE(InvitationLink::parse("quivelo://" + longName + ":7775"));

    const std::string refused[] = {
        "",
        "quivelo://",
        "quivelo:///",
        "quivelo:192.0.2.7",
        "http://192.0.2.7",
        "quivelo//192.0.2.7",
        "quivelo://ann@192.0.2.7",                         // user info
        "quivelo://ann:pw@192.0.2.7",                      // user info with a password
        "quivelo://192.0.2.7/table",                       // a path
        "quivelo://192.0.2.7//",                           // more than one slash
        "quivelo://192.0.2.7?x=1",                         // a query
        "quivelo://192.0.2.7#top",                         // a fragment
        "quivelo://192.0.2.7:",                            // an empty port
        "quivelo://192.0.2.7:0",                           // port 0
        "quivelo://192.0.2.7:65536",                       // past the last port
        "quivelo://192.0.2.7:077750",                      // six digits
        "quivelo://192.0.2.7:+77",                         // a sign
        "quivelo://192.0.2.7:77a",                         // not a number
        "quivelo://192.0.2.7:7775:1",                      // two ports
        "quivelo://:7775",                                 // no host
        "quivelo://fd77::1",                               // IPv6 without brackets
        "quivelo://[fd77::1",                              // an open bracket
        "quivelo://[fd77::1]7775",                         // no colon before the port
        "quivelo://[192.0.2.7]",                           // IPv4 in brackets
        "quivelo://[fe80::1%25eth0]",                      // a zone in URL escapes
        "quivelo://[fe80::1%]",                            // an empty zone
        "quivelo://[fe80::1%eth0/x]",                      // a zone no interface has
        "quivelo://[fe80::1%abcdefghijklmnop]",            // a zone over 15
        "quivelo://[fd77::1%eth0]",                        // a zone on a global address
        "quivelo://[fd77::g]",                             // not hex
        "quivelo://192.0.2.300",                           // digits that are no IPv4 address
        "quivelo://-style",                                // an option to the program
        "quivelo://host-.example",                         // a label ending in "-"
        "quivelo://a..b",                                  // an empty label
        "quivelo://host.",                                 // a trailing dot
        "quivelo://gäste.example",                         // not ASCII
        "quivelo://192.0.2.7 x",                           // a space
        "quivelo://192.0.2.7\n",                           // a line break
        std::string("quivelo://192.0.2.7\0", 20),          // a zero byte
        std::string("quivelo://[::1\0:2]", 18),            // a zero byte inside the brackets
        "quivelo://%31%39%32.0.2.7",                       // percent escapes
        " quivelo://192.0.2.7",                            // a leading blank
        "quivelo://" + std::string(64, 'a') + ".example",  // a label over 63
        "quivelo://" + longName + "x",                     // a name over 253
        "quivelo://" + std::string(400, '1'),              // past the length limit
    };
    for (const std::string& text : refused)
        EXPECT_FALSE(InvitationLink::parse(text)) << text;
}

// quivelo://LOBBY[:PORT]/CODE names a table through the lobby that gave it its code;
// the port is then the lobby's.
TEST(InvitationLink, ReadsALobbysCodeInAnyCaseAndNothingLikeOne) {
    struct Accepted {
        std::string text, address;
        int port;
        std::string code, canonical, place;
    };
    const Accepted accepted[] = {
        {"quivelo://lobby.example.org/K7QX4M", "lobby.example.org", 7774, "K7QX4M",
         "quivelo://lobby.example.org/K7QX4M", "lobby.example.org"},
        {"QUIVELO://lobby.example.org:7775/k7qx4m/", "lobby.example.org", 7775, "K7QX4M",
         "quivelo://lobby.example.org:7775/K7QX4M", "lobby.example.org:7775"},
        {"quivelo://192.0.2.9:9000/ZZ2345", "192.0.2.9", 9000, "ZZ2345",
         "quivelo://192.0.2.9:9000/ZZ2345", "192.0.2.9:9000"},
        {"quivelo://[2001:db8::7]/abcdef", "2001:db8::7", 7774, "ABCDEF",
         "quivelo://[2001:db8::7]/ABCDEF", "2001:db8::7"},
        {"quivelo://[2001:db8::7]:7774/98WXYZ", "2001:db8::7", 7774, "98WXYZ",
         "quivelo://[2001:db8::7]/98WXYZ", "2001:db8::7"},
    };
    for (const Accepted& a : accepted) {
        const auto link = InvitationLink::parse(a.text);
        ASSERT_TRUE(link) << a.text;
        EXPECT_EQ(link->address, a.address) << a.text;
        EXPECT_EQ(link->port, a.port) << a.text;
        EXPECT_EQ(link->code, a.code) << a.text;
        EXPECT_EQ(link->text(), a.canonical) << a.text;
        EXPECT_EQ(link->place(), a.place) << a.text;
        const auto again = InvitationLink::parse(link->text());
        ASSERT_TRUE(again) << a.text;
        EXPECT_EQ(again->code, link->code);
        EXPECT_EQ(again->port, link->port);
    }
    EXPECT_EQ(InvitationLink::parse("quivelo://lobby.example.org/K7QX4M")->browserLink(),
              "http://lobby.example.org:7774/K7QX4M");
    // A table's own link keeps the game's port and has no code.
    EXPECT_EQ(InvitationLink::parse("quivelo://192.0.2.7")->code, "");

    const std::string refused[] = {
        "quivelo://lobby.example.org/K7QX4",    // five characters
        "quivelo://lobby.example.org/K7QX4MM",  // seven
        "quivelo://lobby.example.org/K7QX0M",   // a zero
        "quivelo://lobby.example.org/K7QXOM",   // an O
        "quivelo://lobby.example.org/K7QX1M",   // a one
        "quivelo://lobby.example.org/K7QXIM",   // an I
        "quivelo://lobby.example.org/K7QXLM",   // an L
        "quivelo://lobby.example.org/k7qxlm",   // an l
        "quivelo://lobby.example.org/K7QX-M",   // not a letter or digit
        "quivelo://lobby.example.org//K7QX4M",  // two slashes
        "quivelo://lobby.example.org/K7QX4M//",
        "quivelo://lobby.example.org/K7/QX4M",
        "quivelo://lobby.example.org/K7QX4M?x",
        "quivelo:///K7QX4M",                    // no lobby
        "quivelo://lobby.example.org:/K7QX4M",  // an empty port
        "quivelo://lobby.example.org:0/K7QX4M",
        "quivelo://fd77::1/K7QX4M",  // IPv6 without brackets
        "quivelo://[fe80::1%eth0/K7QX4M]",
        std::string("quivelo://lobby/K7QX4\0", 22),
    };
    for (const std::string& text : refused)
        EXPECT_FALSE(InvitationLink::parse(text)) << text;
}

TEST(InvitationLink, ReadsALobbysPlaceWithTheLobbysPortByDefault) {
    EXPECT_EQ(InvitationLink::parseLobby("lobby.example.org")->port, 7774);
    EXPECT_EQ(InvitationLink::parseLobby("192.0.2.9:9000")->port, 9000);
    EXPECT_EQ(InvitationLink::parseLobby("[2001:db8::7]")->address, "2001:db8::7");
    EXPECT_FALSE(InvitationLink::parseLobby(""));
    EXPECT_FALSE(InvitationLink::parseLobby("quivelo://lobby.example.org"));
    EXPECT_FALSE(InvitationLink::parseLobby("lobby.example.org/K7QX4M"));
    EXPECT_FALSE(InvitationLink::parseLobby("-lobby"));
}
