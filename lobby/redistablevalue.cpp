/*
 * Turns a registry table into one tab-separated Redis value and back. encode writes "1", the
 * writing instance, then ten fields with the name last. decode splits the value on tabs and checks
 * the form and bounds of each field. It then rejoins everything from the twelfth field on as the
 * name, so tabs inside a name do not shift the other fields. prefix gives the start that encode
 * puts on every value.
 */
#include "lobby/redistablevalue.h"

#include <QRegularExpression>

#include "net/loginname.h"

namespace redistablevalue {
namespace {
constexpr int kMaxPlayers = 4;
constexpr int kMaxWatching = 5;
// Twelve fields in all: "1", the instance and the ten that encode lists. decode refuses a value
// with fewer.
constexpr int kFields = 12;
}  // namespace

QByteArray prefix(const QByteArray& instance) {
    return "1\t" + instance + '\t';
}

bool isSecret(const QString& s) {
    static const QRegularExpression form("^[0-9a-f]{32}$");
    return form.match(s).hasMatch();
}

namespace {

// Whether the lobby reached the table, and, for one reached through the relay, the
// relay's address and port after blanks: a process that knows no relay skips it.
QByteArray reach(const TableRegistry::Table& t) {
    const QByteArray reached = t.reachable ? "reachable" : "unreachable";
    if (!t.relayed) return reached;
    return reached + " relayed " + t.relayAddress.toString().toLatin1() + ' ' +
           QByteArray::number(t.relayPort);
}

// split always yields at least one word, so words[0] exists even for an empty field.
bool readReach(const QByteArray& field, TableRegistry::Table& t) {
    const QList<QByteArray> words = field.split(' ');
    if (words[0] != "reachable" && words[0] != "unreachable") return false;
    t.reachable = words[0] == "reachable";
    if (words.size() == 1) return true;
    bool okPort = false;
    const uint port = words.size() == 4 ? words[3].toUInt(&okPort) : 0;
    t.relayAddress = QHostAddress(QString::fromLatin1(words.value(2)));
    t.relayed = words.size() == 4 && words[1] == "relayed" && !t.relayAddress.isNull() && okPort &&
                port > 0 && port <= 65535;
    t.relayPort = quint16(port);
    return t.relayed;
}

}  // namespace

QByteArray encode(const TableRegistry::Table& t, const QByteArray& instance, qint64 heardWall) {
    const QList<QByteArray> fields = {t.secret.toLatin1(),
                                      t.address.toString().toLatin1(),
                                      QByteArray::number(t.port),
                                      t.isPrivate ? "private" : "public",
                                      QByteArray::number(t.players),
                                      QByteArray::number(t.watching),
                                      t.playing ? "playing" : "waiting",
                                      reach(t),
                                      QByteArray::number(heardWall),
                                      t.name.toUtf8()};
    return prefix(instance) + fields.join('\t');
}

std::optional<Remote> decode(const QString& code, const QByteArray& value) {
    // An oversized value is refused before it is split.
    if (value.size() > kMaxValue) return std::nullopt;
    const QList<QByteArray> f = value.split('\t');
    if (f.size() < kFields || f[0] != "1") return std::nullopt;
    Remote r;
    TableRegistry::Table& t = r.table;
    t.code = code;
    // The instance is cut to 16 bytes, whatever the writer put there.
    r.instance = f[1].left(16);
    t.secret = QString::fromLatin1(f[2]);
    bool okPort = false, okPlayers = false, okWatching = false, okHeard = false;
    t.address = QHostAddress(QString::fromLatin1(f[3]));
    const uint port = f[4].toUInt(&okPort);
    t.players = f[6].toInt(&okPlayers);
    t.watching = f[7].toInt(&okWatching);
    r.heardWall = f[10].toLongLong(&okHeard);
    // Any failed check drops the whole value. There is no partial table, and a port of 0 is
    // refused like an unparsable one.
    if (!isSecret(t.secret) || t.address.isNull() || !okPort || port == 0 || port > 65535 ||
        (f[5] != "public" && f[5] != "private") || !okPlayers || t.players < 0 ||
        t.players > kMaxPlayers || !okWatching || t.watching < 0 || t.watching > kMaxWatching ||
        (f[8] != "playing" && f[8] != "waiting") || !readReach(f[9], t) || !okHeard)
        return std::nullopt;
    t.port = quint16(port);
    t.isPrivate = f[5] == "private";
    t.playing = f[8] == "playing";
    // f.mid(11) is the name plus any tab-separated rest: a name "a\tb" splits into fields 11 and
    // 12 and is joined back as "a\tb" before cleaning to kMaxName.
    t.name =
        loginname::clean(QString::fromUtf8(f.mid(kFields - 1).join('\t')), TableRegistry::kMaxName);
    // kElsewhere as owner marks a table whose host is connected to another process.
    t.owner = kElsewhere;
    return r;
}

}  // namespace redistablevalue
