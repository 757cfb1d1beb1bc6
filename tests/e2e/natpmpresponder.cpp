#include "tests/e2e/natpmpresponder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace {

void put16(unsigned char* p, std::uint16_t v) {
    v = htons(v);
    std::memcpy(p, &v, 2);
}
void put32(unsigned char* p, std::uint32_t v) {
    v = htonl(v);
    std::memcpy(p, &v, 4);
}

}  // namespace

NatPmpResponder::NatPmpResponder(const QString& netns, std::uint16_t mapped, std::uint32_t lifetime)
    : mapped_(mapped), lifetime_(lifetime) {
    const std::string path = "/run/netns/" + netns.toStdString();
    thread_ = std::thread([this, path] {
        // The namespace is entered by this thread alone.
        const int ns = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // setns moves only the calling thread, so the test's own thread stays in its namespace. On
        // failure this thread ends without setting ready_.
        if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) return;
        ::close(ns);
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(5351);
        ::inet_pton(AF_INET, "10.78.0.1", &a.sin_addr);
        if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) serve(s);
        if (s >= 0) ::close(s);
    });
    // Waits at most 200 × 10 ms = 2 s for serve() to begin. If binding failed, the constructor
    // still returns, with ready() false.
    for (int i = 0; i < 200 && !ready_; ++i)
        ::usleep(10000);
}

NatPmpResponder::~NatPmpResponder() {
    stop_ = true;
    thread_.join();
}

void NatPmpResponder::serve(int s) {
    ready_ = true;
    while (!stop_) {
        pollfd p{s, POLLIN, 0};
        // The 100 ms poll timeout bounds how long the destructor waits for stop_ to be seen.
        if (::poll(&p, 1, 100) <= 0) continue;
        std::array<unsigned char, 64> in{};
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t got =
            ::recvfrom(s, in.data(), in.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (got < 2 || in[0] != 0) continue;
        std::array<unsigned char, 16> out{};
        // A reply's opcode is the request's plus 128, and its result code at bytes 2–3 stays 0,
        // success.
        out[1] = in[1] + 128;
        put32(&out[4], 1000);  // seconds since the table started
        if (in[1] == 0) {
            put32(&out[8], 0x01020304);
            ::sendto(s, out.data(), 12, 0, reinterpret_cast<sockaddr*>(&from), size);
        } else if ((in[1] == 1 || in[1] == 2) && got >= 12) {
            std::uint32_t asked = 0;
            std::memcpy(&asked, &in[8], 4);
            // A requested lifetime of 0 removes a mapping, so it is answered with port and
            // lifetime 0 and not counted.
            if (asked) ++mappings_;
            std::memcpy(&out[8], &in[4], 2);  // the private port
            put16(&out[10], asked ? mapped_ : 0);
            put32(&out[12], asked ? lifetime_ : 0);
            ::sendto(s, out.data(), 16, 0, reinterpret_cast<sockaddr*>(&from), size);
        }
    }
}
