#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Thin wrappers over the BSD socket calls. Every socket is a non-blocking IPv4 or
// IPv6 stream socket; failures come back as Windows Sockets codes (platform/wsaerrors.h).
namespace platform {

enum class Family { Ipv4, Ipv6 };

// An address and port of either family.
struct Endpoint {
    Family family = Family::Ipv4;
    std::array<std::uint8_t, 16> bytes{};  // network order; IPv4 uses the first four
    std::uint32_t scopeId = 0;             // the interface of a link-local IPv6 address
    std::uint16_t port = 0;                // host byte order

    static Endpoint ipv4(std::uint32_t address, std::uint16_t port = 0);
    std::uint32_t ipv4Address() const;  // network byte order
    bool operator==(const Endpoint&) const = default;
};

constexpr int kNoSocket = -1;

// A new non-blocking, close-on-exec TCP socket, or kNoSocket (see lastSocketError).
int openStreamSocket(Family family = Family::Ipv4);
Family socketFamily(int fd);

// The last failure of a call on this thread as a Windows Sockets code.
int lastSocketError();

// Starts a connection. Returns 0 when it is under way or made, else the error code.
int startConnect(int fd, const Endpoint& remote);

// Binds to every local address on `port` (0 = any free port); an IPv6 socket also
// takes IPv4 connections.
bool bindAnyAddress(int fd, std::uint16_t port);
bool startListening(int fd, int backlog);

// The next waiting connection as a non-blocking socket, or kNoSocket; `peer` gets
// the peer's address as text (an IPv4 peer of an IPv6 socket reads dotted).
int acceptConnection(int fd, std::string* peer);

// Result of a receive or send: bytes moved, or -1 with a Windows Sockets code.
struct IoResult {
    long count = 0;
    int error = 0;
    bool wouldBlock() const;
};
IoResult receiveSome(int fd, char* buffer, std::size_t size);
// Looks at the next byte without taking it: 0 = the peer closed, 1 = data waits.
IoResult peekOne(int fd);
// Copies up to `size` waiting bytes without taking them.
IoResult peekSome(int fd, char* buffer, std::size_t size);
IoResult sendSome(int fd, const char* data, std::size_t size);

bool closeSocket(int fd);

// Ends the sending side after what was sent, and throws away what the peer sent
// and nobody read: closing with unread input would reset the connection, and the
// reset can overtake the last bytes sent.
void finishSending(int fd);

// Probes a connection that has been silent for `idleS` seconds every `intervalS`
// seconds; after `probes` unanswered probes the connection fails with a time-out.
// Data left unacknowledged for as long fails it the same way.
bool setKeepAlive(int fd, int idleS, int intervalS, int probes);

// The error a connection attempt ended with (SO_ERROR), as a Windows Sockets code; 0 = none.
int pendingSocketError(int fd);

std::uint16_t localPort(int fd);

// Dotted IPv4 text, as inet_addr converts it (INADDR_NONE when it is not one).
std::uint32_t dottedToAddress(const std::string& text);
// True only for four decimal numbers joined by dots ("7pub" or "3d-club.org" are names).
bool isDottedIpv4(const std::string& text);
std::string addressToDotted(std::uint32_t address);

// An IPv6 address written out, with an optional "%interface" scope; nullopt when it is not one.
std::optional<Endpoint> ipv6FromText(const std::string& text);

// Every address of a host name from the host database, IPv6 and IPv4, in the
// order the system prefers, without repeats; empty when there is none.
std::vector<Endpoint> lookupHostAddresses(const std::string& name);

// A service's port from the services database; nullopt when there is none.
std::optional<std::uint16_t> lookupServicePort(const std::string& name, const char* protocol);

}  // namespace platform
