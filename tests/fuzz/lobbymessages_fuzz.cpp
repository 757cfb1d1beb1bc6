// Everything a lobby's peer can send: framing at the lobby's message limit and
// every message's field reading, on arbitrary bytes. What reads must build back
// into a message that reads the same.
#include <cstddef>
#include <cstdint>

#include "net/framer.h"
#include "net/lobbymessages.h"

namespace {
const lobbymsg::Def kAll[] = {lobbymsg::kHello,       lobbymsg::kRefused,      lobbymsg::kAnnounce,
                              lobbymsg::kTable,       lobbymsg::kCode,         lobbymsg::kReachable,
                              lobbymsg::kUnreachable, lobbymsg::kList,         lobbymsg::kFind,
                              lobbymsg::kEntry,       lobbymsg::kEnd,          lobbymsg::kUnknown,
                              lobbymsg::kRelay,       lobbymsg::kRelayed,      lobbymsg::kPermit,
                              lobbymsg::kPermitted,   lobbymsg::kNotPermitted, lobbymsg::kDenied};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    MessageFramer framer(lobbymsg::kMaxMessage);
    // The first byte picks where the reads split, as TCP might.
    const qsizetype step = size ? 1 + data[0] % 64 : 1;
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        const bool fits = framer.feed(bytes.mid(at, step), [](const QByteArray& message) {
            if (message.size() > lobbymsg::kMaxMessage) __builtin_trap();
            (void)lobbymsg::command(message);
            for (const lobbymsg::Def& def : kAll) {
                const auto fields = lobbymsg::read(def, message);
                if (!fields) continue;
                if (fields->size() != def.fields) __builtin_trap();
                QByteArray again = lobbymsg::build(def, *fields);
                if (!again.endsWith(MessageFramer::kEnd)) __builtin_trap();
                again.chop(1);
                if (again.contains(MessageFramer::kEnd)) __builtin_trap();
                if (lobbymsg::read(def, again) != fields) __builtin_trap();
            }
        });
        if (!fits) break;
    }
    return 0;
}
