#include "net/loginname.h"

#include <algorithm>

namespace loginname {

bool hidden(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||  // C0, DEL and C1 controls
           c == 0x061C ||                           // the Arabic letter mark
           (c >= 0x200B && c <= 0x200F) ||          // zero widths, joiners, direction marks
           c == 0x2028 || c == 0x2029 ||            // line and paragraph separators
           (c >= 0x202A && c <= 0x202E) ||          // direction embeddings and overrides
           (c >= 0x2066 && c <= 0x2069) ||          // direction isolates
           c == 0xFEFF;                             // the byte order mark
}

QString clean(const QString& typed, int maxLength) {
    QString clean;
    clean.reserve(std::min<qsizetype>(typed.size(), maxLength));
    for (QChar c : typed) {
        if (clean.size() == maxLength) break;
        if (!hidden(c.unicode())) clean.append(c);
    }
    // Never end on half of a character that takes two.
    if (!clean.isEmpty() && clean.back().isHighSurrogate()) clean.chop(1);
    return clean;
}

}  // namespace loginname
