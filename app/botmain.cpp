// A computer player that joins a host as a client:
//   quivelo-bot [--host ADDR] [--port N] [--name NAME] [--start n|t] [--games K]
//               [--seat-key KEY | --seat-key-file FILE]
//   quivelo-bot --link quivelo://ADDRESS[:PORT] | quivelo://LOBBY[:PORT]/CODE [...]
// or lists the tables on the local network: quivelo-bot --find [--seconds N]
// or those an internet lobby lists: quivelo-bot --lobby LOBBY[:PORT] --list
#include <QCommandLineParser>
#include <QFile>
#include <cstdio>
#include <optional>

#include "app/bot.h"
#include "app/commandline.h"
#include "app/findtables.h"
#include "app/lobbytables.h"
#include "net/invitationlink.h"
#include "net/lobbyquery.h"
#include "platform/coreapplication.h"

namespace {

constexpr qint64 kMaxKeyFile = 4096;  // a key is 32 characters; a line or two of slack
constexpr int kUnknownCode = 6;       // the lobby knows no table by the link's code

// The seat key of --seat-key or --seat-key-file (a key on the command line shows in
// every process list); nothing, after saying why, when the two clash or the file
// holds none.
std::optional<QByteArray> seatKey(const QCommandLineParser& options) {
    // Without a file, the --seat-key value is returned even when unset; that empty text means no
    // key, since Bot sends comeback only for a non-empty key.
    if (!options.isSet("seat-key-file")) return options.value("seat-key").toLatin1();
    if (options.isSet("seat-key")) {
        std::fprintf(stderr, "quivelo-bot: give --seat-key or --seat-key-file, not both\n");
        return std::nullopt;
    }
    const QString path = options.value("seat-key-file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "quivelo-bot: cannot read %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return std::nullopt;
    }
    // At most kMaxKeyFile bytes are read and the whitespace around them is trimmed, so "KEY\n"
    // gives KEY. A newline still inside, as in "KEY\nMORE\n", means more than one line and is
    // refused.
    const QByteArray key = file.read(kMaxKeyFile).trimmed();
    if (key.isEmpty() || key.contains('\n')) {
        std::fprintf(stderr, "quivelo-bot: %s holds no seat key\n", qPrintable(path));
        return std::nullopt;
    }
    return key;
}

}  // namespace

int main(int argc, char** argv) {
    platform::CoreApplication app(argc, argv);
    app.setApplicationName("quivelo-bot");
    QCommandLineParser options;
    options.setApplicationDescription("A computer player for a Quivelo game host.");
    options.addOption({"host", "Address of the game host.", "ADDR", "127.0.0.1"});
    options.addOption({"port", "Port of the game host.", "N", "7775"});
    options.addOption({"name", "The player's name.", "NAME", "Bot"});
    options.addOption({"start", "Start games (n: normal, t: team) when sitting in seat 1.", "n|t"});
    options.addOption({"games", "How many games to play.", "K", "1"});
    options.addOption({"seat-key",
                       "Come back to the seat that an earlier connection was given this key "
                       "for (printed as \"seat key: KEY\"). Other users see it in the "
                       "process list; --seat-key-file does not show it.",
                       "KEY"});
    options.addOption({"seat-key-file", "The same, with the key read from FILE.", "FILE"});
    options.addOption({"find",
                       "List the tables on the local network instead, one a line, tab-separated: "
                       "ADDRESS:PORT, the hosting player's name, n/4 players, watchers, "
                       "waiting or playing."});
    options.addOption({"seconds", "How long --find looks.", "N", "2"});
    options.addOption({"link",
                       "Join the table the link names: quivelo://ADDRESS[:PORT], or "
                       "quivelo://LOBBY[:PORT]/CODE, asking that lobby where the table is "
                       "(exit code 6 when it knows no such code).",
                       "LINK"});
    options.addOption(
        {"lobby", "The internet lobby --list asks (port 7774 unless given).", "LOBBY[:PORT]"});
    options.addOption({"list",
                       "List the tables the lobby lists instead, one a line, tab-separated: "
                       "CODE, ADDRESS:PORT, the table's name, n/4 players, watchers, waiting or "
                       "playing, direct or relayed."});
    // Adds --help and --version and parses; a returned value is the exit code, 0 for help or
    // version and 2 for a parse error.
    if (const auto end = commandline::check(options, app.arguments())) return *end;

    if (options.isSet("find")) {
        bool ok = false;
        const int seconds = options.value("seconds").toInt(&ok);
        // --seconds is checked only in this mode: 0 to 3600 pass, and a non-number fails toInt and
        // exits with 2.
        if (!ok || seconds < 0 || seconds > 3600) {
            std::fprintf(stderr, "quivelo-bot: --seconds wants a number from 0 to 3600\n");
            return 2;
        }
        FindTables find(seconds, stdout);
        QObject::connect(&find, &FindTables::finished, &app, [&app](int code) { app.exit(code); });
        find.run();
        // The event loop runs until FindTables emits finished, whose code becomes the exit code.
        return app.exec();
    }

    if (options.isSet("list")) {
        // parseLobby also runs without --lobby, on its empty value; the isSet test below refuses
        // that case.
        const auto lobby = InvitationLink::parseLobby(options.value("lobby").toStdString());
        if (!options.isSet("lobby") || !lobby) {
            std::fprintf(stderr, "quivelo-bot: --list wants --lobby LOBBY[:PORT]\n");
            return 2;
        }
        LobbyTables list(QString::fromStdString(lobby->address), lobby->port, stdout);
        QObject::connect(&list, &LobbyTables::finished, &app, [&app](int code) { app.exit(code); });
        list.run();
        return app.exec();
    }

    Bot::Options o;
    o.host = options.value("host");
    o.name = options.value("name");
    bool portOk = false, gamesOk = false;
    const uint port = options.value("port").toUInt(&portOk);
    o.games = options.value("games").toInt(&gamesOk);
    o.start = options.value("start").toLatin1();
    // The seat key is read before the other options are checked, so a key problem ends with 2 and
    // its own message first.
    const std::optional<QByteArray> key = seatKey(options);
    if (!key) return 2;
    o.seatKey = *key;
    // Port 0 is refused, as is anything above 65535 (--port 70000 parses but fails the range);
    // --games must be at least 1, and --start empty, n or t.
    if (!portOk || port == 0 || port > 65535 || !gamesOk || o.games < 1 ||
        !(o.start.isEmpty() || o.start == "n" || o.start == "t")) {
        std::fprintf(stderr, "quivelo-bot: bad options; see --help\n");
        return 2;
    }
    o.port = quint16(port);

    std::optional<InvitationLink> link;
    if (options.isSet("link")) {
        link = InvitationLink::parse(options.value("link").toStdString());
        if (!link) {
            std::fprintf(stderr, "quivelo-bot: %s is no quivelo:// link\n",
                         qPrintable(options.value("link")));
            return 2;
        }
        // A link overrides --host and --port; for a code link these are the lobby's address and
        // port, which the query below uses.
        o.host = QString::fromStdString(link->address);
        o.port = link->port;
    }

    Bot bot(o, stdout);
    // Every exit through the bot takes its Outcome value as the exit code.
    QObject::connect(&bot, &Bot::finished, &app, [&app](int outcome) { app.exit(outcome); });
    // Without a link, or with a link that has no code, the bot connects straight to o.host and
    // o.port.
    if (!link || link->code.empty()) {
        bot.run();
        return app.exec();
    }
    // A code names the table through its lobby: ask it where the table is, then join
    // there as from any link.
    const QString code = QString::fromStdString(link->code);
    // Used only to name the lobby in the unknown-code message.
    const QString lobby = QString::fromStdString(link->place());
    LobbyQuery query(o.host, o.port);
    QObject::connect(&query, &LobbyQuery::finished, &app,
                     [&](const QList<LobbyEntry>& tables, const QString& error) {
                         if (!error.isEmpty()) {
                             std::fprintf(stderr, "quivelo-bot: %s\n", qPrintable(error));
                             // A failed query ends with the bot's CannotConnect code, 3, without
                             // the bot ever connecting.
                             app.exit(Bot::CannotConnect);
                         } else if (tables.isEmpty() || tables[0].code != code) {
                             std::fprintf(stderr,
                                          "quivelo-bot: the lobby at %s knows no table with "
                                          "the code %s\n",
                                          qPrintable(lobby), qPrintable(code));
                             app.exit(kUnknownCode);
                         } else {
                             // join stores the table's address and port and calls run; the exit
                             // then comes from Bot::finished.
                             bot.join(tables[0].address, tables[0].port);
                         }
                     });
    query.find(code);
    return app.exec();
}
