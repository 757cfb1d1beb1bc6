#include "web/siteresponse.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace web {
namespace {

// Only the page's own files, and nothing from elsewhere, may run or load in it.
constexpr const char* kCommonHeaders =
    "Content-Security-Policy: default-src 'self'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: no-referrer\r\n";

QByteArray contentType(const QString& name) {
    static const QHash<QString, QByteArray> types = {
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"svg", "image/svg+xml"},
        {"jpg", "image/jpeg"},
        {"png", "image/png"},
        {"wav", "audio/wav"},
        {"ico", "image/x-icon"},
        {"webmanifest", "application/manifest+json"},
    };
    return types.value(name.section('.', -1), "application/octet-stream");
}

bool compressible(const QByteArray& type) {
    return type.startsWith("text/") || type.startsWith("image/svg");
}

struct SiteFile {
    QByteArray type;
    QByteArray plain;
    QByteArray deflated;  // zlib-wrapped, as browsers take "deflate"; empty if not smaller
};

// Files are read from the resources once; a page load then copies nothing but bytes.
const SiteFile* siteFile(const QByteArray& path) {
    static QHash<QByteArray, SiteFile> cache;
    static const QRegularExpression safe("^/[A-Za-z0-9_@-]+(?:/[A-Za-z0-9_@-]+)*\\.[a-z]+$");
    const QString name = path == "/" ? "/index.html" : QString::fromLatin1(path);
    if (!safe.match(name).hasMatch()) return nullptr;
    if (auto it = cache.constFind(path); it != cache.cend()) return &*it;
    QFile file(":/site" + name);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    SiteFile f{contentType(name), file.readAll(), {}};
    if (compressible(f.type)) {
        // qCompress puts the length in four bytes before the zlib stream.
        QByteArray z = qCompress(f.plain, 9).mid(4);
        if (z.size() < f.plain.size()) f.deflated = std::move(z);
    }
    return &*cache.insert(path, std::move(f));
}

QByteArray statusLine(int status) {
    return "HTTP/1.1 " + QByteArray::number(status) + " " + http::reasonPhrase(status) + "\r\n";
}

}  // namespace

Response errorResponse(int status) {
    const QByteArray body = QByteArray::number(status) + " " + http::reasonPhrase(status) + "\n";
    QByteArray out = statusLine(status);
    if (status == 405) out += "Allow: GET, HEAD\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n" + kCommonHeaders + "Connection: close\r\n\r\n" +
           body;
    return {out, true};
}

Response siteResponse(const RequestHead& head) {
    const SiteFile* file = siteFile(head.path);
    if (!file) return errorResponse(404);
    const bool deflate = !file->deflated.isEmpty() && head.headerHas("accept-encoding", "deflate");
    const QByteArray& body = deflate ? file->deflated : file->plain;
    // HTTP/1.0 and "Connection: close" end with the answer; HTTP/1.1 keeps it.
    const bool close = head.version == "HTTP/1.0" ? !head.headerHas("connection", "keep-alive")
                                                  : head.headerHas("connection", "close");
    QByteArray out = statusLine(200);
    out += "Content-Type: " + file->type +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (deflate) out += "Content-Encoding: deflate\r\n";
    if (!file->deflated.isEmpty()) out += "Vary: Accept-Encoding\r\n";
    // A newer host may serve a newer page: the browser asks again each time.
    out += QByteArray("Cache-Control: no-cache\r\n") + kCommonHeaders +
           (close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n");
    if (head.method != "HEAD") out += body;
    return {out, close};
}

}  // namespace web
