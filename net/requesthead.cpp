/*
 * Parses the head of an HTTP request out of the bytes received so far, and refuses anything
 * irregular. readHead first finds the blank line that ends the head within kMaxHead. It then
 * splits the head on CRLF, hands the first line to parseRequestLine and every later one to
 * parseHeader, and both fill the same RequestHead. Any refused line leaves the result Malformed.
 * header and headerHas then search the stored list, and reasonPhrase names the status codes a
 * reply uses.
 */
#include "net/requesthead.h"

#include "net/firstbytes.h"

namespace http {
namespace {

constexpr qsizetype kMaxPath = 2048;

bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isPathChar(char c) {
    // Refuses blanks, control bytes, DEL and every byte above 127, whether char is signed or not.
    return c > ' ' && c < 127;
}

bool parseRequestLine(QByteArrayView line, RequestHead& head) {
    const qsizetype a = line.indexOf(' ');
    const qsizetype b = a < 0 ? -1 : line.indexOf(' ', a + 1);
    // Exactly two spaces must appear, and the method must be non-empty and at most kMaxMethod
    // long. For "GET /a?b=1 HTTP/1.1", a is 3 and b is 10, so the target is "/a?b=1" and the path
    // kept is "/a".
    if (a <= 0 || a > kMaxMethod || b < 0 || line.indexOf(' ', b + 1) >= 0) return false;
    const QByteArrayView method = line.first(a), target = line.sliced(a + 1, b - a - 1),
                         version = line.sliced(b + 1);
    for (char c : method)
        if (c < 'A' || c > 'Z') return false;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
    if (target.isEmpty() || target.size() > kMaxPath || target[0] != '/') return false;
    for (char c : target)
        if (!isPathChar(c)) return false;
    const qsizetype query = target.indexOf('?');
    head.method = method.toByteArray();
    head.path = (query < 0 ? target : target.first(query)).toByteArray();
    head.version = version.toByteArray();
    return true;
}

bool parseHeader(QByteArrayView line, RequestHead& head) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return false;  // also refuses folded lines, which start with a blank
    const QByteArrayView name = line.first(colon);
    for (char c : name)
        if (!isTokenChar(c)) return false;
    for (char c : line.sliced(colon + 1))
        if ((c < ' ' && c != '\t') || c == 127) return false;
    // Repeated names are all kept, in order, and an empty value is allowed; header() later returns
    // the first one.
    head.headers.append(
        {name.toByteArray().toLower(), line.sliced(colon + 1).trimmed().toByteArray()});
    return true;
}

}  // namespace

QByteArray RequestHead::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return {};
}

bool RequestHead::headerHas(QByteArrayView name, QByteArrayView token) const {
    for (const QByteArray& item : header(name).split(','))
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    return false;
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 431:
            return "Request Header Fields Too Large";
        default:
            return "Error";
    }
}

HeadResult readHead(QByteArrayView bytes) {
    HeadResult result;
    // Only the first kMaxHead + 4 bytes are searched. A head whose blank line ends past kMaxHead
    // counts as too large even when it is complete.
    const qsizetype end = bytes.first(std::min(bytes.size(), kMaxHead + 4)).indexOf("\r\n\r\n");
    if (end < 0 || end + 4 > kMaxHead) {
        result.status = bytes.size() >= kMaxHead ? HeadStatus::TooLarge : HeadStatus::Incomplete;
        return result;
    }
    result.status = HeadStatus::Malformed;
    RequestHead& head = result.head;
    const QByteArrayView text = bytes.first(end);
    qsizetype from = 0;
    bool first = true;
    // The head ends at text.size() without a trailing CRLF, so the last line is cut there and from
    // then passes the end. An empty head gives one empty line, which the request line refuses.
    while (from <= text.size()) {
        qsizetype to = text.indexOf("\r\n", from);
        if (to < 0) to = text.size();
        const QByteArrayView line = text.sliced(from, to - from);
        if (first ? !parseRequestLine(line, head) : !parseHeader(line, head)) return result;
        // More than kMaxHeaders header lines make the head Malformed, not TooLarge.
        if (head.headers.size() > kMaxHeaders) return result;
        first = false;
        from = to + 2;
    }
    head.size = end + 4;
    result.status = HeadStatus::Complete;
    return result;
}

}  // namespace http
