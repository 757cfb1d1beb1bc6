#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/landatagram.h"

namespace lan {

// A table a finder heard of, at the address its datagram came from.
struct FoundTable {
    std::string address;  // the sender's, never what the datagram claims
    Table table;
    std::int64_t heardMs = 0;
};

// The tables a finder knows: at most 100, and at most 8 of one sender (a sender
// cycling through ports replaces only its own), each forgotten 10 s after it was last
// heard. A table that closed stays off the list for a second, as an answer the host
// sent just before its close may be read after it. Each call says whether the list
// changed.
class TableList {
  public:
    static constexpr std::size_t kMaxTables = 100;
    static constexpr std::size_t kMaxPerSender = 8;
    static constexpr std::int64_t kForgetMs = 10000;
    static constexpr std::int64_t kClosedMs = 1000;

    bool heard(const std::string& address, const Table& table, std::int64_t nowMs);
    bool closed(const std::string& address, std::uint16_t port, std::int64_t nowMs);
    bool expire(std::int64_t nowMs);
    bool clear();

    const std::vector<FoundTable>& tables() const { return tables_; }

  private:
    struct Closed {
        std::string address;
        std::uint16_t port;
        std::int64_t closedMs;
    };
    std::vector<FoundTable> tables_;  // in the order first heard
    std::vector<Closed> closed_;      // within the last second, at most kMaxTables
};

// A table as a list shows it. The datagrams of one host reach a finder from each of
// its addresses (IPv4 and IPv6 at least); those that carry the same identifier and
// port are one table, heard at each of them. A table without an identifier is one
// row per address, as it always was.
struct TableRow {
    static constexpr std::size_t kMaxAddresses = 8;

    Table table;  // as heard at the first address
    // To try in turn: the address first heard, then the others IPv4 before IPv6,
    // each in the order first heard; at most kMaxAddresses, the first ones heard,
    // however many senders copy an identifier.
    std::vector<std::string> addresses;
};

// In the order the tables were first heard.
std::vector<TableRow> rowsOf(const std::vector<FoundTable>& found);

// Whether to answer a question: once a second per sender, with a bounded memory
// of senders. When it is full of senders answered within the second, nobody new is
// answered until one of them has waited out its second.
class AnswerGate {
  public:
    static constexpr std::size_t kMaxSenders = 64;
    static constexpr std::int64_t kIntervalMs = 1000;

    bool admit(const std::string& sender, std::int64_t nowMs);

  private:
    struct Sender {
        std::string address;
        std::int64_t answeredMs;
    };
    std::vector<Sender> senders_;
};

}  // namespace lan
