/*
 * Builds and reads the discovery datagrams. The builders clean the name, cut the version and clamp
 * the counts. readDatagram checks size and magic, splits the lines, then hands them to a strict
 * reader for the kind named after the magic. A field out of shape rejects the whole datagram. A
 * table's identifier travels appended to its name: idSuffix writes it, and idAtEnd takes it off
 * before the name is cleaned.
 */
#include "net/landatagram.h"

#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <vector>

#include "net/loginname.h"

namespace lan {

namespace {

constexpr std::string_view kMagic = "QUIVELO 1 ";

// The name as a login name would be cleaned; nothing when it is not UTF-8 or blank.
std::optional<std::string> cleanName(std::string_view raw) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(QByteArrayView(raw.data(), qsizetype(raw.size())));
    if (decode.hasError()) return std::nullopt;
    const QString clean = loginname::clean(text);
    if (clean.trimmed().isEmpty()) return std::nullopt;
    return clean.toStdString();
}

// The identifier at the end of a name field, or nothing when it ends otherwise.
std::optional<std::uint64_t> idAtEnd(std::string_view field) {
    // Needs the mark followed by sixteen digit bytes; a shorter field, a missing mark or a wrong
    // byte leaves the whole field to be read as name.
    if (field.size() <= kIdDigits || field[field.size() - kIdDigits - 1] != kIdMark)
        return std::nullopt;
    std::uint64_t id = 0;
    for (char c : field.substr(field.size() - kIdDigits)) {
        // Each digit byte lies from 0x10 to 0x1F, and its low nibble shifts in most significant
        // first: fifteen 0x10 bytes then 0x1A give 10.
        if (c < 0x10 || c > 0x1F) return std::nullopt;
        id = id << 4 | std::uint64_t(c - 0x10);
    }
    return id;
}

std::string idSuffix(std::uint64_t id) {
    // Identifier 0 writes nothing, so a table without one looks like an older host's.
    if (id == 0) return {};
    std::string s(1, kIdMark);
    // Shifts 60, 56, down to 0: sixteen nibbles, top first, each plus 0x10, so no digit byte is a
    // printable character or the newline.
    for (int shift = int(kIdDigits - 1) * 4; shift >= 0; shift -= 4)
        s += char(0x10 + ((id >> shift) & 0xF));
    return s;
}

bool goodVersion(std::string_view v) {
    if (v.empty() || v.size() > kMaxVersion) return false;
    for (char c : v)
        if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::optional<int> number(std::string_view text, int low, int high) {
    // At most five digits and no leading zero, so "007" is refused while "0" passes; from_chars
    // must then use up every byte.
    if (text.empty() || text.size() > 5 || (text[0] == '0' && text.size() > 1)) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

// The lines of a datagram; nothing unless each ends with "\n".
std::optional<std::vector<std::string_view>> linesOf(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        // A missing final newline or a ninth line rejects the datagram, which bounds the work
        // before any field is read.
        if (end == std::string_view::npos || lines.size() == 8) return std::nullopt;
        lines.push_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

// The value of "key value", or nothing when the line has another key.
std::optional<std::string_view> value(std::string_view line, std::string_view key) {
    // Key and value need one space between them, so a bare "port" or "portal 1" is not a port
    // line.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ')
        return std::nullopt;
    return line.substr(key.size() + 1);
}

std::optional<Table> readTable(const std::vector<std::string_view>& lines) {
    // Exactly seven lines, each key in fixed order after the kind line; a reordered, missing or
    // extra line rejects the table.
    if (lines.size() != 7) return std::nullopt;
    const auto port = value(lines[1], "port");
    const auto name = value(lines[2], "name");
    const auto players = value(lines[3], "players");
    const auto watchers = value(lines[4], "watchers");
    const auto state = value(lines[5], "state");
    const auto version = value(lines[6], "version");
    if (!port || !name || !players || !watchers || !state || !version) return std::nullopt;
    Table t;
    const auto p = number(*port, 1, 65535);
    const auto n = number(*players, 0, kPlayerSeats);
    const auto w = number(*watchers, 0, kWatchSeats);
    // Without a well-formed identifier at its end the field is all name, as before.
    const auto id = idAtEnd(*name);
    // With an identifier, the mark and sixteen digits are cut off before cleaning; without one,
    // the whole field goes to cleanName.
    auto clean = cleanName(id ? name->substr(0, name->size() - kIdDigits - 1) : *name);
    if (!p || !n || !w || !clean || !goodVersion(*version)) return std::nullopt;
    if (*state != "waiting" && *state != "playing") return std::nullopt;
    t.port = std::uint16_t(*p);
    t.name = std::move(*clean);
    t.players = *n;
    t.watchers = *w;
    t.playing = *state == "playing";
    t.version = std::string(*version);
    t.id = id.value_or(0);
    return t;
}

}  // namespace

std::string askDatagram() {
    // Padded with dots up to exactly kQuestionSize bytes, final newline included, so a finder's
    // question passes the size check that readDatagram makes on questions.
    std::string d = std::string(kMagic) + "ASK\npad ";
    d.append(kQuestionSize - d.size() - 1, '.');
    d += '\n';
    return d;
}

std::string tableDatagram(const Table& table) {
    // Cleaned on sending as well as on arrival; with the version cut to kMaxVersion and the counts
    // clamped to the seats, every field stays within the reader's bounds.
    const std::string name = loginname::clean(QString::fromStdString(table.name)).toStdString();
    const std::string version = table.version.substr(0, kMaxVersion);
    return std::string(kMagic) + "TABLE\nport " + std::to_string(table.port) + "\nname " + name +
           idSuffix(table.id) + "\nplayers " +
           std::to_string(std::clamp(table.players, 0, kPlayerSeats)) + "\nwatchers " +
           std::to_string(std::clamp(table.watchers, 0, kWatchSeats)) + "\nstate " +
           (table.playing ? "playing" : "waiting") + "\nversion " + version + "\n";
}

std::string closedDatagram(std::uint16_t port) {
    return std::string(kMagic) + "CLOSED\nport " + std::to_string(port) + "\n";
}

std::optional<Datagram> readDatagram(std::string_view bytes) {
    // Size and magic are checked before any splitting; a short input gives a shorter view, which
    // simply fails to match.
    if (bytes.size() > kMaxDatagram || bytes.substr(0, kMagic.size()) != kMagic)
        return std::nullopt;
    const auto lines = linesOf(bytes);
    if (!lines || lines->empty()) return std::nullopt;
    // The magic ends with a space, so a first line "QUIVELO 1 ASK" leaves "ASK".
    const std::string_view kind = (*lines)[0].substr(kMagic.size());
    Datagram d;
    if (kind == "ASK") {
        // Short questions are refused: the answer must not outweigh them.
        if (lines->size() != 2 || bytes.size() < kQuestionSize) return std::nullopt;
        const auto pad = value((*lines)[1], "pad");
        // The pad must be dots only; its length is bounded by the total size checks alone.
        if (!pad || pad->find_first_not_of('.') != std::string_view::npos) return std::nullopt;
        d.kind = Kind::Ask;
        return d;
    }
    if (kind == "CLOSED") {
        if (lines->size() != 2) return std::nullopt;
        const auto port = value((*lines)[1], "port");
        const auto p = port ? number(*port, 1, 65535) : std::nullopt;
        if (!p) return std::nullopt;
        d.kind = Kind::Closed;
        d.table.port = std::uint16_t(*p);
        return d;
    }
    if (kind == "TABLE") {
        auto table = readTable(*lines);
        if (!table) return std::nullopt;
        d.kind = Kind::Table;
        d.table = std::move(*table);
        return d;
    }
    // An unknown kind is refused, not skipped.
    return std::nullopt;
}

}  // namespace lan
