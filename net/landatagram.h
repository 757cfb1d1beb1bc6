#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The datagrams by which hosts make their tables known on the local network, and
// finders ask for them. Plain text lines, UTF-8, outside the game protocol:
//
//   QUIVELO 1 ASK        QUIVELO 1 TABLE      QUIVELO 1 CLOSED
//   pad .......          port 7775            port 7775
//                        name Anna
//                        players 2
//                        watchers 0
//                        state waiting
//                        version 2.0.10
//
// Every line ends with "\n". A question is padded with dots to kQuestionSize so
// that no answer can be more than kAnswerAllowance bytes larger than it.
//
// A table's identifier, the same on each address its host is heard at, follows
// its name: the byte 0x1F, then sixteen bytes 0x10 to 0x1F, each one hex digit of
// the identifier plus 0x10, most significant first. A copy that knows no
// identifiers reads more than seven lines as out of shape, but cleans control
// characters out of a name, so it reads the name alone; a table without one has
// identifier 0.
namespace lan {

inline constexpr std::uint16_t kPort = 7776;
inline constexpr const char* kGroup4 = "239.255.77.76";  // IPv4 local scope
inline constexpr const char* kGroup6 = "ff02::7776";     // IPv6 link-local scope
inline constexpr std::size_t kMaxDatagram = 1400;
// The largest table datagram: the fixed words, a name of 24 characters of up to
// three bytes each (two for each half of a pair) and an identifier, a version of 16.
inline constexpr std::size_t kMaxTableSize = 200;
inline constexpr std::size_t kAnswerAllowance = 8;
inline constexpr std::size_t kQuestionSize = kMaxTableSize - kAnswerAllowance;
inline constexpr std::size_t kMaxVersion = 16;
inline constexpr int kPlayerSeats = 4;
inline constexpr int kWatchSeats = 5;
inline constexpr char kIdMark = 0x1F;
inline constexpr std::size_t kIdDigits = 16;

struct Table {
    std::uint16_t port = 0;
    std::string name;  // UTF-8, cleaned as a login name
    int players = 0;   // of the four seats
    int watchers = 0;
    bool playing = false;
    std::string version;
    std::uint64_t id = 0;  // 0: none given (an older host)
    bool operator==(const Table&) const = default;
};

enum class Kind { Ask, Table, Closed };

struct Datagram {
    Kind kind = Kind::Ask;
    Table table;  // a Closed one carries only the port
};

std::string askDatagram();
// The name is cleaned and the version cut, so the result is at most kMaxTableSize.
std::string tableDatagram(const Table& table);
std::string closedDatagram(std::uint16_t port);

// The datagram, or nothing when any field is out of shape.
std::optional<Datagram> readDatagram(std::string_view bytes);

}  // namespace lan
