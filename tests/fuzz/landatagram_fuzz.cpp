// Every datagram a host or a finder can receive on the local network. A table that
// reads must be written back within the answer's bound and read the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/landatagram.h"
#include "net/lantables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto d = lan::readDatagram(bytes);
    if (!d) return 0;
    if (d->kind == lan::Kind::Ask && size < lan::kQuestionSize) std::abort();
    if (d->kind != lan::Kind::Table) return 0;
    const std::string again = lan::tableDatagram(d->table);
    if (again.size() > lan::kMaxTableSize) std::abort();
    const auto back = lan::readDatagram(again);
    if (!back || !(back->table == d->table)) std::abort();
    lan::TableList list;
    list.heard("10.77.0.1", d->table, 0);
    if (list.tables().size() != 1) std::abort();
    return 0;
}
