#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <thread>

// A NAT-PMP router of the test's own, in place of miniupnpd, for answers no real
// daemon gives: it maps every request to `mapped` for `lifetime` seconds and names
// 1.2.3.4 as its outside address. It listens on 10.78.0.1 in network namespace
// `netns` (the home router's), on a thread of its own.
class NatPmpResponder {
  public:
    NatPmpResponder(const QString& netns, std::uint16_t mapped, std::uint32_t lifetime);
    ~NatPmpResponder();

    bool ready() const { return ready_; }
    // Mapping requests with a lifetime, that is made or renewed, so far.
    int mappings() const { return mappings_; }

  private:
    void serve(int s);

    std::uint16_t mapped_;
    std::uint32_t lifetime_;
    std::atomic<bool> ready_ = false, stop_ = false;
    std::atomic<int> mappings_ = 0;
    std::thread thread_;
};
