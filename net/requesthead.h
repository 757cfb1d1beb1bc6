#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

namespace http {

// An HTTP request's head, read strictly: browsers send well-formed heads, and
// anything odd from elsewhere is refused rather than guessed at.
struct RequestHead {
    QByteArray method;                             // capital letters
    QByteArray path;                               // the target without its query
    QByteArray version;                            // "HTTP/1.1" or "HTTP/1.0"
    QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case, values trimmed
    qsizetype size = 0;                            // bytes of the head with its blank line

    // The first header of that (lower-case) name; empty when absent.
    QByteArray header(QByteArrayView name) const;
    // Whether a comma-separated header holds `token`, ignoring case.
    bool headerHas(QByteArrayView name, QByteArrayView token) const;
};

inline constexpr qsizetype kMaxHead = 8 * 1024;
inline constexpr int kMaxHeaders = 100;

enum class HeadStatus { Incomplete, TooLarge, Malformed, Complete };

struct HeadResult {
    HeadStatus status = HeadStatus::Incomplete;
    RequestHead head;  // when Complete
};

// The reason phrase of the statuses our servers answer ("Not Found").
const char* reasonPhrase(int status);

// Reads the head at the start of `bytes` (what has arrived of a request so far).
HeadResult readHead(QByteArrayView bytes);

}  // namespace http
