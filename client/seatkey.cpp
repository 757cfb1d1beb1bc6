/*
 * Keeps one seat key under "Seatkey" as a single line "HOST PORT KEY", handed back only for the
 * same host and port. save replaces whatever table was kept before. load splits at the last space,
 * so "HOST 7777 ab12" gives the place "HOST 7777" and the key "ab12".
 */
#include "client/seatkey.h"

#include <cctype>
#include <cstdio>

#include "client/settings.h"
#include "platform/inifile.h"

namespace seatkey {

namespace {
const QString kKey = "Seatkey";
constexpr qsizetype kMaxKey = 64;

bool isKey(const QByteArray& key) {
    // A key is 1 to 64 hex digits; anything else, given or read back, is refused, and load then
    // returns empty.
    if (key.isEmpty() || key.size() > kMaxKey) return false;
    for (char c : key)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

QString place(const QString& host, std::uint16_t port) {
    return host + " " + QString::number(port);
}
}  // namespace

QByteArray load(const QString& host, std::uint16_t port) {
    if (host.isEmpty()) return {};
    const QString kept = platform::settingsFile().readString(Settings::kSection, kKey, "");
    const qsizetype space = kept.lastIndexOf(' ');
    if (space < 0 || kept.left(space) != place(host, port)) return {};
    const QByteArray key = kept.mid(space + 1).toLatin1();
    return isKey(key) ? key : QByteArray();
}

void save(const QString& host, std::uint16_t port, const QByteArray& key) {
    if (!isKey(key) || host.isEmpty()) return;
    try {
        platform::settingsFile().writeString(Settings::kSection, kKey,
                                             place(host, port) + " " + QString::fromLatin1(key));
    } catch (const platform::EIniWrite& e) {
        std::fprintf(stderr, "quivelo: %s\n", e.what());
    }
}

}  // namespace seatkey
