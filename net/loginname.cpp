#include "net/loginname.h"

#include <algorithm>

namespace loginname {

QString clean(const QString& typed) {
    QString clean;
    clean.reserve(std::min<qsizetype>(typed.size(), kMaxName));
    for (QChar c : typed) {
        if (clean.size() == kMaxName) break;
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F) clean.append(c);
    }
    // Never end on half of a character that takes two.
    if (!clean.isEmpty() && clean.back().isHighSurrogate()) clean.chop(1);
    return clean;
}

}  // namespace loginname
