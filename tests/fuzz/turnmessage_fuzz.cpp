// Everything a TURN relay can send: the stream's framing and the message reader,
// with and without a key, on arbitrary bytes. What reads must build back into a
// message that reads the same.
#include <cstddef>
#include <cstdint>

#include "net/turnmessage.h"

namespace {

void check(const QByteArray& bytes, const QByteArray& key) {
    const auto m = turn::read(bytes, key);
    if (!m) return;
    if (m->id.size() != turn::kIdSize || m->attributes.size() > size_t(turn::kMaxAttributes))
        __builtin_trap();
    if (m->authenticated && key.isEmpty()) __builtin_trap();
    (void)m->errorCode();
    (void)m->errorReason();
    (void)m->number(turn::kLifetime);
    (void)m->text(turn::kRealm);
    (void)m->addresses(turn::kXorPeerAddress);
    (void)m->address(turn::kXorRelayedAddress);

    // The signature and fingerprint count as attributes too.
    if (m->attributes.size() + 2 > size_t(turn::kMaxAttributes)) return;
    turn::Builder again(m->method, m->cls, m->id);
    for (const turn::Attribute& a : m->attributes)
        again.add(a.type, a.value);
    const QByteArray wire = again.build(key);
    if (wire.size() > turn::kMaxMessage) return;  // the signature may push it past
    const auto back = turn::read(wire, key);
    if (!back || back->method != m->method || back->cls != m->cls || back->id != m->id)
        __builtin_trap();
    if (back->attributes.size() != m->attributes.size()) __builtin_trap();
    for (size_t i = 0; i < m->attributes.size(); ++i)
        if (back->attributes[i].type != m->attributes[i].type ||
            back->attributes[i].value != m->attributes[i].value)
            __builtin_trap();
    if (!key.isEmpty() && !back->authenticated) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QByteArray key = turn::longTermKey("1700000000:table", "quivelo.test", "pw");
    // As a stream: message after message, as the relay's connection delivers them.
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = turn::frameLength(bytes.mid(at, 4));
        if (length == 0 && bytes.size() - at >= 4) __builtin_trap();
        if (length <= 0 || length > bytes.size() - at) break;
        if (length > turn::kMaxMessage) __builtin_trap();
        check(bytes.mid(at, length), {});
        check(bytes.mid(at, length), key);
        at += length;
    }
    check(bytes, {});
    return 0;
}
