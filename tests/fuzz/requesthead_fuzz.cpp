// Arbitrary bytes as the start of a connection on the game port and the head of
// a browser's request, whole or cut short: sorting never claims a request line
// that the head reader then cannot start, a whole head lies inside its limit and
// inside the bytes, and its fields hold only what the reader lets through.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "web/firstbytes.h"
#include "web/requesthead.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const web::FirstBytes kind = web::sortFirstBytes(bytes);
    for (qsizetype cut : {bytes.size(), bytes.size() / 2}) {
        const web::HeadResult r = web::readHead(QByteArrayView(bytes).first(cut));
        if (r.status != web::HeadStatus::Complete) continue;
        const web::RequestHead& h = r.head;
        if (kind != web::FirstBytes::Web) std::abort();  // a whole request is a browser's
        if (h.size > web::kMaxHead || h.size > cut) std::abort();
        if (h.method.isEmpty() || !h.path.startsWith('/') || h.path.contains(' ')) std::abort();
        if (h.headers.size() > web::kMaxHeaders) std::abort();
        for (const auto& [name, value] : h.headers)
            if (name.isEmpty() || name != name.toLower() || value.contains('\n')) std::abort();
    }
    return 0;
}
