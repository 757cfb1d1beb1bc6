#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The lobby's messages (lobby/protocol.md): framed as the game's own, a command,
// "+", fields joined by "+", and 0xFF, the last field taking what remains.
namespace lobbymsg {

inline constexpr quint16 kDefaultPort = 7774;
inline constexpr qsizetype kMaxMessage = 1024;
inline constexpr int kVersion = 1;

// Every message of the protocol and how many fields it has.
struct Def {
    const char* command;
    int fields;
};
inline constexpr Def kHello{"LOBBY_hello", 1};
inline constexpr Def kRefused{"LOBBY_refused", 1};
inline constexpr Def kAnnounce{"LOBBY_announce", 4};
inline constexpr Def kTable{"LOBBY_table", 3};
inline constexpr Def kCode{"LOBBY_code", 2};
inline constexpr Def kReachable{"LOBBY_reachable", 1};
inline constexpr Def kUnreachable{"LOBBY_unreachable", 1};
inline constexpr Def kList{"LOBBY_list", 0};
inline constexpr Def kFind{"LOBBY_find", 1};
inline constexpr Def kEntry{"LOBBY_entry", 8};
inline constexpr Def kEnd{"LOBBY_end", 2};
inline constexpr Def kUnknown{"LOBBY_unknown", 1};
// A table the lobby cannot reach, made reachable through the lobby's TURN relay.
inline constexpr Def kRelay{"LOBBY_relay", 5};
inline constexpr Def kRelayed{"LOBBY_relayed", 2};
inline constexpr Def kPermit{"LOBBY_permit", 2};
inline constexpr Def kPermitted{"LOBBY_permitted", 1};
inline constexpr Def kNotPermitted{"LOBBY_notpermitted", 1};
inline constexpr Def kDenied{"LOBBY_denied", 2};

// The message's bytes, 0xFF included; text goes as Windows-1252.
QByteArray build(const Def& def, const QStringList& fields = {});

// A received message (without its 0xFF) read as `def`: its fields as text, or
// nothing when the command differs or fields are missing.
std::optional<QStringList> read(const Def& def, const QByteArray& message);

// The command of a received message ("" when it has none).
QByteArray command(const QByteArray& message);

}  // namespace lobbymsg
