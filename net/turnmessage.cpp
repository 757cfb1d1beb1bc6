/*
 * Encodes and decodes STUN-format messages for the TURN client. Builder collects a header and
 * padded attributes. build appends MESSAGE-INTEGRITY and FINGERPRINT and rewrites the length field
 * before each, so each covers a header whose length ends just after itself. read reverses this: it
 * checks the header, walks the attributes by their padded lengths and verifies the fingerprint
 * and, given a key, the integrity; the other attributes are stored raw. Message's accessors decode
 * them on demand. frameLength lets stream readers take exactly one message.
 */
#include "net/turnmessage.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <array>

namespace turn {

namespace {

// The checksum is XORed with this both when written and when checked.
constexpr std::uint32_t kFingerprintXor = 0x5354554e;
// An HMAC-SHA1 result is 20 bytes.
constexpr int kIntegritySize = 20;

// The attributes we understand; any other below 0x8000 must not be ignored silently.
constexpr std::array<std::uint16_t, 14> kKnown = {kMappedAddress,
                                                  kUsername,
                                                  kMessageIntegrity,
                                                  kErrorCode,
                                                  kUnknownAttributes,
                                                  kLifetime,
                                                  kXorPeerAddress,
                                                  kData,
                                                  kRealm,
                                                  kNonce,
                                                  kXorRelayedAddress,
                                                  kRequestedTransport,
                                                  kXorMappedAddress,
                                                  kConnectionId};

std::uint32_t crc32(const char* data, qsizetype size) {
    // The 256-entry table is built once, on the first call, and reused afterwards.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        c = table[(c ^ std::uint8_t(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// No bounds check: callers must make sure at + 2 (or at + 4 for get32) is within the buffer.
std::uint16_t get16(const QByteArray& b, qsizetype at) {
    return qFromBigEndian<std::uint16_t>(b.constData() + at);
}
std::uint32_t get32(const QByteArray& b, qsizetype at) {
    return qFromBigEndian<std::uint32_t>(b.constData() + at);
}
void put16(QByteArray& b, qsizetype at, std::uint16_t v) {
    qToBigEndian(v, b.data() + at);
}
QByteArray be16(std::uint16_t v) {
    QByteArray b(2, 0);
    put16(b, 0, v);
    return b;
}
QByteArray be32(std::uint32_t v) {
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}

// Returns the 20-byte SHA-1 HMAC of data under key.
QByteArray hmac(const QByteArray& key, const QByteArray& data) {
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha1);
}

// The method's twelve bits and the class's two, interleaved as RFC 5389 puts them.
std::uint16_t messageType(std::uint16_t method, Class cls) {
    // Example: kConnectionBind (0x00B) as Success (2) gives 0x000B plus (2 & 2) << 7 = 0x100, so
    // 0x010B; the class bits sit at bits 4 and 8, and the method bits move around them.
    const unsigned c = unsigned(cls);
    return std::uint16_t((method & 0x000F) | ((method & 0x0070) << 1) | ((method & 0x0F80) << 2) |
                         ((c & 1) << 4) | ((c & 2) << 7));
}

// 4 cookie bytes plus the 12-byte id make the 16-byte mask for IPv6 addresses; they are also the
// last 16 bytes of every header.
QByteArray cookieAndId(const QByteArray& id) {
    return be32(kMagicCookie) + id;
}

// Layout: byte 1 holds the family, bytes 2–3 the port XORed with the cookie's top half, then the
// address. Example: wire port 0x2C84 ^ 0x2112 = 0x0D96, which is 3478. Only sizes of exactly 8
// (IPv4) or 20 (IPv6) are accepted.
std::optional<Address> xorAddress(const QByteArray& v, const QByteArray& id) {
    if (v.size() < 4) return std::nullopt;
    const std::uint8_t family = std::uint8_t(v[1]);
    Address a;
    a.port = std::uint16_t(get16(v, 2) ^ (kMagicCookie >> 16));
    if (family == 0x01 && v.size() == 8) {
        a.host = QHostAddress(get32(v, 4) ^ kMagicCookie);
    } else if (family == 0x02 && v.size() == 20) {
        const QByteArray mask = cookieAndId(id);
        Q_IPV6ADDR ip;
        for (int i = 0; i < 16; ++i)
            ip[i] = std::uint8_t(v[4 + i] ^ mask[i]);
        a.host = QHostAddress(ip);
    } else {
        return std::nullopt;
    }
    return a;
}

// Returns nullopt_t, so that "return fail(...)" works in functions returning any optional.
std::nullopt_t fail(QString* why, const char* text) {
    if (why) *why = QString::fromLatin1(text);
    return std::nullopt;
}

}  // namespace

// The pointer stays valid only while this Message and its attributes are unchanged.
const QByteArray* Message::find(std::uint16_t type) const {
    for (const Attribute& a : attributes)
        if (a.type == type) return &a.value;
    return nullptr;
}

// The IPv6 mask uses this message's own id, so an address decodes only with the message it came
// in.
std::optional<Address> Message::address(std::uint16_t type) const {
    const QByteArray* v = find(type);
    return v ? xorAddress(*v, id) : std::nullopt;
}

// Values that do not decode are skipped silently.
std::vector<Address> Message::addresses(std::uint16_t type) const {
    std::vector<Address> all;
    for (const Attribute& a : attributes)
        if (a.type == type)
            if (auto address = xorAddress(a.value, id)) all.push_back(*address);
    return all;
}

std::optional<std::uint32_t> Message::number(std::uint16_t type) const {
    const QByteArray* v = find(type);
    if (!v || v->size() != 4) return std::nullopt;
    return get32(*v, 0);
}

std::optional<QString> Message::text(std::uint16_t type) const {
    const QByteArray* v = find(type);
    // Values that are too long yield nullopt rather than being cut; addText, by contrast,
    // truncates.
    if (!v || v->size() > kMaxTextValue) return std::nullopt;
    return QString::fromUtf8(*v);
}

std::optional<int> Message::errorCode() const {
    const QByteArray* v = find(kErrorCode);
    if (!v || v->size() < 4) return std::nullopt;
    // Byte 2's low three bits are the hundreds, and byte 3 is the rest; example 0x04, 0x26 gives
    // 438. Only classes 3 to 6 and rests up to 99 are accepted.
    const int hundreds = std::uint8_t((*v)[2]) & 0x07;
    const int rest = std::uint8_t((*v)[3]);
    if (hundreds < 3 || hundreds > 6 || rest > 99) return std::nullopt;
    return hundreds * 100 + rest;
}

QString Message::errorReason() const {
    const QByteArray* v = find(kErrorCode);
    if (!v || v->size() < 4) return {};
    // The reason follows the 4 fixed bytes; it is capped at kMaxTextValue bytes and trimmed.
    return QString::fromUtf8(v->mid(4, kMaxTextValue)).trimmed();
}

QByteArray longTermKey(const QString& user, const QString& realm, const QString& password) {
    return QCryptographicHash::hash((user + ':' + realm + ':' + password).toUtf8(),
                                    QCryptographicHash::Md5);
}

QByteArray newTransactionId() {
    QByteArray id(kIdSize, 0);
    for (char& c : id)
        c = char(QRandomGenerator::system()->bounded(256));
    return id;
}

Builder::Builder(std::uint16_t method, Class cls, const QByteArray& id) : id_(id) {
    // The length field starts at 0; build writes the real value.
    head_ = be16(messageType(method, cls)) + be16(0) + cookieAndId(id_);
}

Builder& Builder::add(std::uint16_t type, const QByteArray& value) {
    // The length field keeps the unpadded size; example: a 5-byte value is followed by 3 zero
    // bytes.
    body_ += be16(type) + be16(std::uint16_t(value.size())) + value;
    body_ += QByteArray((4 - value.size() % 4) % 4, 0);
    return *this;
}

Builder& Builder::addText(std::uint16_t type, const QString& text) {
    // Truncated to kMaxTextValue bytes of UTF-8.
    return add(type, text.toUtf8().left(kMaxTextValue));
}

Builder& Builder::addNumber(std::uint16_t type, std::uint32_t value) {
    return add(type, be32(value));
}

Builder& Builder::addAddress(std::uint16_t type, const Address& address) {
    QByteArray v;
    const std::uint16_t port = std::uint16_t(address.port ^ (kMagicCookie >> 16));
    bool isV4 = false;
    const std::uint32_t v4 = address.host.toIPv4Address(&isV4);
    if (isV4) {
        v = be16(0x0001) + be16(port) + be32(v4 ^ kMagicCookie);
    } else {
        const Q_IPV6ADDR ip = address.host.toIPv6Address();
        // Non-IPv4 hosts are masked with this builder's own id, which is also the one written into
        // head_, so the reader's unmasking matches.
        const QByteArray mask = cookieAndId(id_);
        v = be16(0x0002) + be16(port);
        for (int i = 0; i < 16; ++i)
            v += char(ip[i] ^ std::uint8_t(mask[i]));
    }
    return add(type, v);
}

Builder& Builder::addErrorCode(int code, const QString& reason) {
    QByteArray v(4, 0);
    // Example: 438 gives byte 2 = 4 and byte 3 = 38, the split that errorCode reads back.
    v[2] = char(code / 100);
    v[3] = char(code % 100);
    return add(kErrorCode, v + reason.toUtf8().left(kMaxTextValue));
}

QByteArray Builder::build(const QByteArray& key, bool fingerprint) const {
    QByteArray m = head_ + body_;
    if (!key.isEmpty()) {
        // The length must already count the integrity attribute (4 + 20 bytes) before the HMAC
        // covers the header. Example: a 20-byte head and 40-byte body give 64; after the attribute
        // is added, the message is 84 bytes.
        put16(m, 2, std::uint16_t(m.size() - kHeaderSize + 4 + kIntegritySize));
        m += be16(kMessageIntegrity) + be16(kIntegritySize) + hmac(key, m);
    }
    if (fingerprint) {
        // Likewise, +8 for the fingerprint before the checksum; continuing the example, 84 - 20 +
        // 8 = 72.
        put16(m, 2, std::uint16_t(m.size() - kHeaderSize + 8));
        m += be16(kFingerprint) + be16(4) + be32(crc32(m.constData(), m.size()) ^ kFingerprintXor);
    }
    // Needed when neither attribute was added; otherwise it writes the value already set.
    put16(m, 2, std::uint16_t(m.size() - kHeaderSize));
    return m;
}

int frameLength(const QByteArray& buffer) {
    if (buffer.isEmpty()) return 0;
    // Channel data (first bits 01) is never sent to us: we bind no channels.
    if (std::uint8_t(buffer[0]) & 0xC0) return -1;
    if (buffer.size() < 4) return 0;
    // Example: a length of 80 gives 100; a length that is not a multiple of 4, or a total above
    // kMaxMessage, is rejected.
    const int length = get16(buffer, 2);
    if (length % 4 != 0 || kHeaderSize + length > kMaxMessage) return -1;
    return kHeaderSize + length;
}

std::optional<Message> read(const QByteArray& bytes, const QByteArray& key, QString* why) {
    const qsizetype size = bytes.size();
    if (size < kHeaderSize || size > kMaxMessage) return fail(why, "bad size");
    const std::uint16_t type = get16(bytes, 0);
    // STUN messages have the top two bits of the type clear.
    if (type & 0xC000) return fail(why, "not a STUN message");
    // The header length must describe exactly the bytes given; a partial or concatenated buffer
    // fails here.
    if (get16(bytes, 2) != size - kHeaderSize || size % 4 != 0)
        return fail(why, "length does not match");
    if (get32(bytes, 4) != kMagicCookie) return fail(why, "no magic cookie");

    Message m;
    // The inverse of messageType: it squeezes out bits 4 and 8, which hold the class.
    m.method = std::uint16_t((type & 0x000F) | ((type & 0x00E0) >> 1) | ((type & 0x3E00) >> 2));
    m.cls = Class(((type >> 4) & 1) | ((type >> 7) & 2));
    m.id = bytes.mid(8, kIdSize);

    bool afterIntegrity = false;
    int seen = 0;  // every attribute counts, the ignored ones too
    qsizetype at = kHeaderSize;
    while (at < size) {
        if (at + 4 > size) return fail(why, "attribute header cut short");
        if (++seen > kMaxAttributes) return fail(why, "too many attributes");
        const std::uint16_t attr = get16(bytes, at);
        const qsizetype length = get16(bytes, at + 2);
        // Rounded up to 4; example: length 5 reads past 8 bytes.
        const qsizetype padded = (length + 3) & ~qsizetype(3);
        if (at + 4 + padded > size) return fail(why, "attribute runs past the end");
        const QByteArray value = bytes.mid(at + 4, length);

        if (attr == kFingerprint) {
            // It must be the final 8 bytes; the checksum covers everything before it, with the
            // length field as received, which is how build computed it.
            if (length != 4 || at + 8 != size) return fail(why, "fingerprint not last");
            if ((crc32(bytes.constData(), at) ^ kFingerprintXor) != get32(value, 0))
                return fail(why, "fingerprint does not match");
        } else if (afterIntegrity) {
            // Whatever follows the integrity check is not covered by it: ignored.
        } else if (attr == kMessageIntegrity) {
            if (length != kIntegritySize) return fail(why, "bad integrity size");
            afterIntegrity = true;
            // Without a key the attribute is accepted unchecked, and authenticated stays false.
            if (!key.isEmpty()) {
                // Bytes before the attribute, with the length rewritten to end just after it,
                // match what build signed.
                QByteArray covered = bytes.left(at);
                put16(covered, 2, std::uint16_t(at - kHeaderSize + 4 + kIntegritySize));
                if (hmac(key, covered) != value) return fail(why, "integrity check failed");
                m.authenticated = true;
            }
        } else {
            // They are still stored; deciding what to do with them is left to the caller.
            if (attr < 0x8000 && std::find(kKnown.begin(), kKnown.end(), attr) == kKnown.end())
                m.unknownRequired.push_back(attr);
            // MESSAGE-INTEGRITY and FINGERPRINT themselves are never stored in attributes.
            m.attributes.push_back({attr, value});
        }
        at += 4 + padded;
    }
    return m;
}

}  // namespace turn
