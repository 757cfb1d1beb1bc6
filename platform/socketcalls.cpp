/*
 * Wraps the POSIX socket calls behind the platform interface. Endpoints are converted to and from
 * sockaddr structures, and name lookups go through getaddrinfo with repeats dropped. Every receive
 * and send is non-blocking and reports failure through wsaErrorFromErrno. Sockets come from
 * openStreamSocket or acceptConnection, and both turn on TCP_NODELAY. A listener is set up with
 * bindAnyAddress and then startListening. A client calls startConnect and later reads the outcome
 * with pendingSocketError. The static initializer of kSigpipeIgnored ignores SIGPIPE, and
 * openStreamSocket names it so that this setup is in place before the first socket.
 */
#include "platform/socketcalls.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/wsaerrors.h"

namespace platform {

namespace {

// A peer that goes away must not kill the process through SIGPIPE; sends also
// pass MSG_NOSIGNAL, this covers anything else that writes to a socket.
const bool kSigpipeIgnored = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

// The system's form of an endpoint and its length.
socklen_t toSockaddr(const Endpoint& e, sockaddr_storage* out) {
    *out = {};
    // The storage was zeroed above, so sin6_flowinfo and the IPv4 padding stay zero. scopeId
    // carries the interface of a link-local address.
    if (e.family == Family::Ipv6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(out);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(e.port);
        std::memcpy(&a->sin6_addr, e.bytes.data(), 16);
        a->sin6_scope_id = e.scopeId;
        return sizeof(sockaddr_in6);
    }
    // Any family other than Ipv6 is written as IPv4 from the first four bytes. The returned length
    // tells the caller which structure was filled.
    auto* a = reinterpret_cast<sockaddr_in*>(out);
    a->sin_family = AF_INET;
    a->sin_port = htons(e.port);
    std::memcpy(&a->sin_addr, e.bytes.data(), 4);
    return sizeof(sockaddr_in);
}

// The port comes back in host order. Any family other than AF_INET6 or AF_INET gives nullopt,
// which resolve skips and localPort turns into 0.
std::optional<Endpoint> fromSockaddr(const sockaddr* sa) {
    Endpoint e;
    if (sa->sa_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(sa);
        e.family = Family::Ipv6;
        std::memcpy(e.bytes.data(), &a->sin6_addr, 16);
        e.scopeId = a->sin6_scope_id;
        e.port = ntohs(a->sin6_port);
        return e;
    }
    if (sa->sa_family != AF_INET) return std::nullopt;
    const auto* a = reinterpret_cast<const sockaddr_in*>(sa);
    std::memcpy(e.bytes.data(), &a->sin_addr, 4);
    e.port = ntohs(a->sin_port);
    return e;
}

// Only stream addresses are asked for, so an address is not listed once per socket type. The
// std::find drops any endpoint still repeated and keeps the first copy, so the system's order is
// preserved.
std::vector<Endpoint> resolve(const std::string& name, int family, int flags) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    std::vector<Endpoint> all;
    // No service is given, so every endpoint's port is 0. A failed lookup returns the empty vector
    // and never touches found.
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return all;
    for (addrinfo* i = found; i; i = i->ai_next) {
        std::optional<Endpoint> e = fromSockaddr(i->ai_addr);
        if (e && std::find(all.begin(), all.end(), *e) == all.end()) all.push_back(*e);
    }
    ::freeaddrinfo(found);
    return all;
}

std::string peerText(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&in6)) {
            std::uint32_t v4;
            std::memcpy(&v4, in6.s6_addr + 12, 4);
            return addressToDotted(v4);
        }
    }
    // Numeric, with "%interface" after a link-local address.
    char host[NI_MAXHOST] = {};
    ::getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, nullptr, 0,
                  NI_NUMERICHOST);
    // A getnameinfo failure leaves host all zeros, so the returned text is empty.
    return host;
}

// errno is translated here at once, before any other call can change it. A count of 0 stays 0,
// which for a receive means the peer closed.
IoResult ioResult(long n) {
    if (n >= 0) return {n, 0};
    return {-1, wsaErrorFromErrno(errno)};
}

}  // namespace

bool IoResult::wouldBlock() const {
    return count < 0 && error == 10035;
}

namespace {

// Messages are small and each one matters at once: without this, a second message
// sent right after another waits for the first one's acknowledgement.
void sendWithoutDelay(int fd) {
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

// The four bytes are copied as given, so address must already be in network order, as from
// dottedToAddress or htonl. port stays in host order.
Endpoint Endpoint::ipv4(std::uint32_t address, std::uint16_t port) {
    Endpoint e;
    std::memcpy(e.bytes.data(), &address, 4);
    e.port = port;
    return e;
}

std::uint32_t Endpoint::ipv4Address() const {
    std::uint32_t address = 0;
    std::memcpy(&address, bytes.data(), 4);
    return address;
}

int openStreamSocket(Family family) {
    (void)kSigpipeIgnored;
    int fd = ::socket(family == Family::Ipv6 ? AF_INET6 : AF_INET,
                      SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0) sendWithoutDelay(fd);
    return fd;
}

// If getsockopt fails, domain keeps its AF_INET default, so a bad descriptor reads as Ipv4.
Family socketFamily(int fd) {
    int domain = AF_INET;
    socklen_t len = sizeof domain;
    ::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &len);
    return domain == AF_INET6 ? Family::Ipv6 : Family::Ipv4;
}

int lastSocketError() {
    return wsaErrorFromErrno(errno);
}

// A non-blocking connect normally fails with EINPROGRESS. That and EINTR both mean the attempt
// goes on in the background, and its end is read through pendingSocketError.
int startConnect(int fd, const Endpoint& remote) {
    sockaddr_storage a;
    const socklen_t len = toSockaddr(remote, &a);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), len) == 0) return 0;
    if (errno == EINPROGRESS || errno == EINTR) return 0;
    return wsaErrorFromErrno(errno);
}

bool bindAnyAddress(int fd, std::uint16_t port) {
    // Lets a restarted host bind while old connections linger in TIME_WAIT; a port
    // that another program listens on is still refused.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // htonl keeps the any-address in network order, as Endpoint::ipv4 expects.
    Endpoint any = Endpoint::ipv4(htonl(INADDR_ANY), port);
    if (socketFamily(fd) == Family::Ipv6) {
        int off = 0;  // one listener for both families, whatever the system's default
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        // All-zero bytes make the IPv6 any-address ::.
        any = Endpoint{Family::Ipv6, {}, 0, port};
    }
    sockaddr_storage a;
    const socklen_t len = toSockaddr(any, &a);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) == 0;
}

bool startListening(int fd, int backlog) {
    return ::listen(fd, backlog) == 0;
}

// accept4 makes the new socket non-blocking and close-on-exec in the same call. On failure the
// negative value is returned with errno left for lastSocketError. peer may be null.
int acceptConnection(int fd, std::string* peer) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    int s = ::accept4(fd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0) return s;
    sendWithoutDelay(s);
    if (peer) *peer = peerText(a);
    return s;
}

IoResult receiveSome(int fd, char* buffer, std::size_t size) {
    return ioResult(::recv(fd, buffer, size, MSG_DONTWAIT));
}

// A count of 0 (orderly close) can be told apart from 1 (data waiting) without taking the byte.
IoResult peekOne(int fd) {
    char c;
    return ioResult(::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT));
}

IoResult peekSome(int fd, char* buffer, std::size_t size) {
    return ioResult(::recv(fd, buffer, size, MSG_PEEK | MSG_DONTWAIT));
}

IoResult sendSome(int fd, const char* data, std::size_t size) {
    return ioResult(::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT));
}

// Example: idleS 60, intervalS 10 and probes 3 give a user time-out of (60 + 3 * 10) * 1000 =
// 90000 ms, the same span after which keep-alive gives up. The && chain stops at the first option
// that fails and returns false, and the options set before it stay set.
bool setKeepAlive(int fd, int idleS, int intervalS, int probes) {
    int on = 1;
    const unsigned userTimeoutMs = unsigned(idleS + intervalS * probes) * 1000u;
    return ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
           ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleS, sizeof idleS) == 0 &&
           ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalS, sizeof intervalS) == 0 &&
           ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0 &&
           // Probes are only sent while nothing waits for an acknowledgement; the same
           // limit for unacknowledged data frees the seat even while others chat to it.
           ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs) ==
               0;
}

void finishSending(int fd) {
    ::shutdown(fd, SHUT_WR);
    // Bounded: a peer that keeps sending still gets its close.
    char sink[4096];
    // The drain stops after at most 256 reads of 4096 bytes. It also stops at end of input, at an
    // error, or when nothing is waiting right now.
    for (int i = 0; i < 256 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
}

// A negative descriptor such as kNoSocket returns false without a call.
bool closeSocket(int fd) {
    return fd >= 0 && ::close(fd) == 0;
}

// If getsockopt itself fails, its errno is reported. Otherwise the stored error is translated, and
// reading it also clears it.
int pendingSocketError(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return wsaErrorFromErrno(errno);
    return err == 0 ? 0 : wsaErrorFromErrno(err);
}

// Any failure gives 0, the same as the value for a socket with no port yet.
std::uint16_t localPort(int fd) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    std::optional<Endpoint> e = fromSockaddr(reinterpret_cast<sockaddr*>(&a));
    return e ? e->port : 0;
}

// The result is in network byte order.
std::uint32_t dottedToAddress(const std::string& text) {
    return ::inet_addr(text.c_str());
}

bool isDottedIpv4(const std::string& text) {
    in_addr a{};
    // The NUL check stops c_str() from cutting the text short and passing only a valid-looking
    // prefix. inet_pton, unlike inet_addr, accepts only the four-number form.
    return text.find('\0') == std::string::npos && ::inet_pton(AF_INET, text.c_str(), &a) == 1;
}

// Expects network order, the reverse of dottedToAddress.
std::string addressToDotted(std::uint32_t address) {
    in_addr a{};
    a.s_addr = address;
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

std::optional<Endpoint> ipv6FromText(const std::string& text) {
    // AI_NUMERICHOST means no name service is asked. A "%interface" suffix ends up in scopeId.
    std::vector<Endpoint> found = resolve(text, AF_INET6, AI_NUMERICHOST);
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::vector<Endpoint> lookupHostAddresses(const std::string& name) {
    // No AI_ADDRCONFIG: it would hide ::1 on a machine whose only IPv6 is loopback;
    // an address the machine cannot reach just fails its attempt.
    return resolve(name, AF_UNSPEC, 0);
}

std::optional<std::uint16_t> lookupServicePort(const std::string& name, const char* protocol) {
    servent* s = ::getservbyname(name.c_str(), protocol);
    if (!s) return std::nullopt;
    // s_port holds the port in network order inside an int, so it is narrowed to 16 bits before
    // ntohs.
    return ntohs(static_cast<std::uint16_t>(s->s_port));
}

}  // namespace platform
