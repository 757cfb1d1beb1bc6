#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The messages of a TURN relay (STUN's format, RFC 5389, with RFC 5766's and
// RFC 6062's methods and attributes): building them, and reading what a relay
// sends, which may be anything.
namespace turn {

constexpr std::uint32_t kMagicCookie = 0x2112A442;
constexpr int kHeaderSize = 20;
constexpr int kIdSize = 12;
// Our relay's answers are a few hundred bytes; anything far past that is not one.
constexpr int kMaxMessage = 4096;
constexpr int kMaxAttributes = 40;
constexpr int kMaxTextValue = 763;  // USERNAME, REALM, NONCE, reason phrases are shorter
constexpr std::uint8_t kTransportTcp = 6;

enum Method : std::uint16_t {
    kBinding = 0x001,
    kAllocate = 0x003,
    kRefresh = 0x004,
    kCreatePermission = 0x008,
    kConnect = 0x00A,
    kConnectionBind = 0x00B,
    kConnectionAttempt = 0x00C,
};

enum class Class : std::uint8_t { Request = 0, Indication = 1, Success = 2, Error = 3 };

enum Attr : std::uint16_t {
    kMappedAddress = 0x0001,
    kUsername = 0x0006,
    kMessageIntegrity = 0x0008,
    kErrorCode = 0x0009,
    kUnknownAttributes = 0x000A,
    kLifetime = 0x000D,
    kXorPeerAddress = 0x0012,
    kData = 0x0013,
    kRealm = 0x0014,
    kNonce = 0x0015,
    kXorRelayedAddress = 0x0016,
    kRequestedTransport = 0x0019,
    kXorMappedAddress = 0x0020,
    kConnectionId = 0x002A,
    kSoftware = 0x8022,
    kFingerprint = 0x8028,
};

struct Address {
    QHostAddress host;
    std::uint16_t port = 0;
    bool operator==(const Address&) const = default;
};

struct Attribute {
    std::uint16_t type = 0;
    QByteArray value;
};

struct Message {
    std::uint16_t method = 0;
    Class cls = Class::Request;
    QByteArray id;  // kIdSize bytes
    std::vector<Attribute> attributes;
    // Whether MESSAGE-INTEGRITY was there and matched the key the reader was given.
    bool authenticated = false;
    // Comprehension-required attributes we do not know (a response naming them fails).
    std::vector<std::uint16_t> unknownRequired;

    // The first attribute of a type, if any.
    const QByteArray* find(std::uint16_t type) const;
    std::optional<Address> address(std::uint16_t type) const;  // the XOR-…-ADDRESS ones
    std::vector<Address> addresses(std::uint16_t type) const;
    std::optional<std::uint32_t> number(std::uint16_t type) const;  // LIFETIME, CONNECTION-ID
    std::optional<QString> text(std::uint16_t type) const;          // REALM, NONCE, …
    // ERROR-CODE as 100 * class + number, and its reason phrase.
    std::optional<int> errorCode() const;
    QString errorReason() const;
};

// The long-term credential key: MD5(user ":" realm ":" password).
QByteArray longTermKey(const QString& user, const QString& realm, const QString& password);
// A fresh random transaction id.
QByteArray newTransactionId();

// Builds one message; attributes go in the order they are added.
class Builder {
  public:
    Builder(std::uint16_t method, Class cls, const QByteArray& id = newTransactionId());
    Builder& add(std::uint16_t type, const QByteArray& value);
    Builder& addText(std::uint16_t type, const QString& text);
    Builder& addNumber(std::uint16_t type, std::uint32_t value);
    Builder& addAddress(std::uint16_t type, const Address& address);
    Builder& addErrorCode(int code, const QString& reason);
    // The finished message, signed with `key` when one is given, and fingerprinted.
    QByteArray build(const QByteArray& key = {}, bool fingerprint = true) const;
    const QByteArray& id() const { return id_; }

  private:
    QByteArray id_;
    QByteArray head_;  // type and id; the length is written at the end
    QByteArray body_;
};

// Reads one whole message. With a key, a MESSAGE-INTEGRITY that does not match
// makes it unreadable; without one it is left unchecked. A FINGERPRINT must match.
// On failure `why` (when given) says what was wrong.
std::optional<Message> read(const QByteArray& bytes, const QByteArray& key = {},
                            QString* why = nullptr);

// For a stream: how many bytes the message at the start of `buffer` takes, 0 while
// too few have arrived to say, -1 when the start is not a message we take.
int frameLength(const QByteArray& buffer);

}  // namespace turn
