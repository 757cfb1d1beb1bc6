/*
 * Builds complete HTTP/1.1 responses for browsers as raw bytes. answer() routes by method and path
 * to the table list, the stylesheet, a redirect to a table, or a 404. relayedCode() picks out the
 * requests that must first be let in by a host. denied() and refusal() build the other error
 * answers. Every response carries the same security and cache headers and Connection: close. A
 * HEAD request gets only the headers, with Content-Length still that of the body.
 */
#include "lobby/lobbypage.h"

#include "lobby/addressrules.h"
#include "lobby/tablecodes.h"

namespace lobbypage {
namespace {

// The page's look, served as a file of its own: the page allows nothing inline.
constexpr const char* kStyle =
    "body{background:#000;color:#0f0;font:18px/1.4 'DejaVu Sans',sans-serif;margin:0 auto;"
    "max-width:40em;padding:8px}h1{font-size:1.5em}ul{list-style:none;padding:0}"
    "a{display:block;min-height:44px;padding:10px;margin:8px 0;border:1px solid #0a0;"
    "color:#0f0;text-decoration:none;overflow-wrap:anywhere}a:hover,a:focus{background:#030}"
    ".n{font-weight:bold}";

// `extra` is zero or more complete header lines, each ending in CRLF, placed right after the
// status line.
QByteArray response(int status, const QByteArray& type, const QByteArray& body,
                    const QByteArray& method, const QByteArray& extra = {}) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " " + http::reasonPhrase(status) +
                     "\r\n" + extra + "Content-Type: " + type +
                     "\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\nContent-Security-Policy: default-src 'self'\r\n"
                     "X-Content-Type-Options: nosniff\r\nCache-Control: no-cache\r\n"
                     "Connection: close\r\n\r\n";
    // A HEAD answer keeps the Content-Length of the body it leaves out.
    if (method != "HEAD") out += body;
    return out;
}

// Table names come from hosts, so they are escaped before they go into HTML.
QByteArray escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

QByteArray page(const QByteArray& title, const QByteArray& content) {
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
           "<title>" +
           title +
           "</title><link rel=\"stylesheet\" href=\"/lobby.css\"></head>"
           "<body><h1>" +
           title + "</h1>" + content + "</body></html>\n";
}

QByteArray browserLink(const TableRegistry::Table& t) {
    return "http://" + lobbyaddress::withPort(t.joinAddress(), t.joinPort()).toUtf8() + "/";
}

// A relayed table lets in only whom its host admits: its link goes through the lobby.
QByteArray listedLink(const TableRegistry::Table& t) {
    return t.relayed ? "/" + t.code.toUtf8() : browserLink(t);
}

// "/abc" becomes "abc" before normalizing; callers treat an empty result as naming no table.
QString requestedCode(const http::RequestHead& head) {
    return tablecodes::normalized(QString::fromLatin1(head.path.mid(1)));
}

QByteArray listing(const TableStore& registry) {
    int more = 0;
    // `more` receives the number of tables left out of the returned list.
    const QList<const TableRegistry::Table*> tables = registry.listing(&more);
    if (tables.isEmpty()) return page("Quivelo tables", "<p>No table is open right now.</p>");
    QByteArray items = "<ul>";
    for (const TableRegistry::Table* t : tables) {
        // Each entry reads like "2/4 players, 1 watching, playing, relayed · CODE", linking to the
        // lobby's "/CODE" for relayed tables.
        items += "<li><a href=\"" + listedLink(*t) + "\"><span class=\"n\">" + escaped(t->name) +
                 "</span><br>" + QByteArray::number(t->players) + "/4 players, " +
                 QByteArray::number(t->watching) + " watching, " +
                 (t->playing ? "playing" : "waiting") + (t->relayed ? ", relayed" : "") +
                 " &middot; " + t->code.toUtf8() + "</a></li>";
    }
    items += "</ul>";
    // The note about the rest appears only when the store reported tables it left out.
    if (more > 0) items += "<p>And " + QByteArray::number(more) + " more.</p>";
    return page("Quivelo tables", items);
}

}  // namespace

// The method is fixed as GET, so a refusal always carries its short text body; only a 405 adds the
// Allow header.
QByteArray refusal(int status) {
    return response(status, "text/plain; charset=utf-8",
                    QByteArray::number(status) + " " + http::reasonPhrase(status) + "\n", "GET",
                    status == 405 ? "Allow: GET, HEAD\r\n" : "");
}

QByteArray answer(const http::RequestHead& head, const TableStore& registry) {
    if (head.method != "GET" && head.method != "HEAD") return refusal(405);
    const QByteArray html = "text/html; charset=utf-8";
    // Paths are compared exactly, so "/?x" falls through to the code lookup below.
    if (head.path == "/") return response(200, html, listing(registry), head.method);
    if (head.path == "/lobby.css")
        return response(200, "text/css; charset=utf-8", kStyle, head.method);
    const QString code = requestedCode(head);
    // Any table found is redirected to, relayed or not; the Location header and the page's link
    // point to the same address.
    if (const TableRegistry::Table* t = code.isEmpty() ? nullptr : registry.find(code))
        return response(302, html,
                        page("On to the table",
                             "<p><a href=\"" + browserLink(*t) + "\">Join the table</a></p>"),
                        head.method, "Location: " + browserLink(*t) + "\r\n");
    // Only a path that normalized to a code gets a message naming it.
    const QByteArray what =
        code.isEmpty() ? "No such page here." : "No open table has the code " + code.toUtf8() + ".";
    return response(404, html,
                    page("Not found", "<p>" + what +
                                          "</p><p><a href=\"/\">"
                                          "The tables</a></p>"),
                    head.method);
}

QString relayedCode(const http::RequestHead& head, const TableStore& registry) {
    // A path shorter than two bytes cannot hold a code, for example "/" itself.
    if ((head.method != "GET" && head.method != "HEAD") || head.path.size() < 2) return {};
    const QString code = requestedCode(head);
    const TableRegistry::Table* t = code.isEmpty() ? nullptr : registry.find(code);
    // The table's own stored code is returned, not the spelling the browser used.
    return t && t->relayed ? t->code : QString();
}

// `why` is escaped like any other text placed in the page.
QByteArray denied(const http::RequestHead& head, const QString& why) {
    return response(403, "text/html; charset=utf-8",
                    page("Not let in", "<p>" + escaped(why) +
                                           "</p><p><a href=\"/\">"
                                           "The tables</a></p>"),
                    head.method);
}

}  // namespace lobbypage
