// Arbitrary bytes as the start of a connection on the game port and the head of
// a browser's request, whole or cut short: sorting never claims a request line
// that the head reader then cannot start, a whole head lies inside its limit and
// inside the bytes, and its fields hold only what the reader lets through.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "net/firstbytes.h"
#include "net/requesthead.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const http::FirstBytes kind = http::sortFirstBytes(bytes);
    for (qsizetype cut : {bytes.size(), bytes.size() / 2}) {
        const http::HeadResult r = http::readHead(QByteArrayView(bytes).first(cut));
        if (r.status != http::HeadStatus::Complete) continue;
        const http::RequestHead& h = r.head;
        if (kind != http::FirstBytes::Web) std::abort();  // a whole request is a browser's
        if (h.size > http::kMaxHead || h.size > cut) std::abort();
        if (h.method.isEmpty() || !h.path.startsWith('/') || h.path.contains(' ')) std::abort();
        if (h.headers.size() > http::kMaxHeaders) std::abort();
        for (const auto& [name, value] : h.headers)
            if (name.isEmpty() || name != name.toLower() || value.contains('\n')) std::abort();
    }
    return 0;
}
