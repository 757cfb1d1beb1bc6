// The internet lobby: quivelo-lobby [--port N] [--redis URL] [--allow-private]
// [--turn HOST[:PORT] --turn-secret-file FILE].
// Hosts announce their tables to it and players list them or find one by its code;
// it keeps the list in memory, or in Redis shared with other lobby processes, and
// stops on SIGINT or SIGTERM.
#include <QCommandLineParser>
#include <QUrl>
#include <cstdio>

#include "app/commandline.h"
#include "lobby/lobbyserver.h"
#include "lobby/redistablestore.h"
#include "lobby/relaycredentials.h"
#include "net/lobbymessages.h"
#include "platform/coreapplication.h"
#include "platform/termination.h"

int main(int argc, char** argv) {
    platform::CoreApplication app(argc, argv);
    app.setApplicationName("quivelo-lobby");
    QCommandLineParser options;
    options.setApplicationDescription(
        "The Quivelo internet lobby: lists the tables hosts announce and gives each a code.");
    options.addOption({"port", "TCP port to listen on (0: any free port).", "N",
                       QString::number(lobbymsg::kDefaultPort)});
    options.addOption({"allow-private",
                       "Also list tables at private, loopback, link-local and shared addresses "
                       "(a lobby for a club's own network)."});
    options.addOption({"redis",
                       "Share the list with every lobby process on the Redis server at URL "
                       "(redis://HOST[:PORT], port 6379 unless given).",
                       "URL"});
    options.addOption({"turn",
                       "Offer the TURN relay (coturn) at HOST (port 3478 unless given) to tables "
                       "the lobby cannot reach, so friends join them through it.",
                       "HOST[:PORT]"});
    options.addOption({"turn-secret-file",
                       "The file holding the relay's static-auth-secret, read once at start.",
                       "FILE"});
    // Tests see key lifetimes run out without waiting minutes.
    QCommandLineOption timeScale("time-scale", "Divides the lifetimes of the keys in Redis.", "N",
                                 "1");
    // Hidden from --help but still parsed; its default of 1 leaves the lifetimes unchanged.
    timeScale.setFlags(QCommandLineOption::HiddenFromHelp);
    options.addOption(timeScale);
    if (const auto end = commandline::check(options, app.arguments())) return *end;
    bool ok = false;
    // Port 0 is allowed; the port actually bound is printed below from lobby.port().
    const uint port = options.value("port").toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "quivelo-lobby: --port wants a number from 0 to 65535\n");
        return 2;
    }

    const auto log = [](const QString& line) {
        std::fprintf(stderr, "quivelo-lobby: %s\n", qPrintable(line));
        std::fflush(stderr);
    };
    std::unique_ptr<TableStore> store;
    if (options.isSet("redis")) {
        const auto place = RedisLink::parseUrl(options.value("redis"));
        // toInt without a check gives 0 for a non-number, so bad text fails the scale < 1 test and
        // gets the --redis message. A scale of 10 divides both lifetimes by ten.
        const int scale = options.value("time-scale").toInt();
        if (!place || scale < 1 || scale > 1000) {
            std::fprintf(stderr, "quivelo-lobby: --redis wants redis://HOST[:PORT]\n");
            return 2;
        }
        RedisTableStore::Options redis;
        redis.host = place->host;
        redis.port = place->port;
        redis.listedMs /= scale;
        redis.keptMs /= scale;
        // Without --redis, store stays null and is handed to LobbyServer as such.
        store = std::make_unique<RedisTableStore>(redis, log);
    }

    LobbyServer::Options settings;
    settings.allowPrivate = options.isSet("allow-private");
    // Checked before --turn is parsed, so a secret file given alone is refused with its own
    // message.
    if (options.isSet("turn-secret-file") && !options.isSet("turn")) {
        std::fprintf(stderr, "quivelo-lobby: --turn-secret-file goes with --turn HOST[:PORT]\n");
        return 2;
    }
    if (options.isSet("turn")) {
        const QUrl relay("turn://" + options.value("turn"), QUrl::StrictMode);
        const int relayPort = relay.port(RelayPlace::kDefaultPort);
        if (!relay.isValid() || relay.host().isEmpty() || !relay.userInfo().isEmpty() ||
            !relay.path().isEmpty() || relay.hasQuery() || relay.hasFragment() || relayPort <= 0 ||
            relayPort > 65535) {
            std::fprintf(stderr, "quivelo-lobby: --turn wants HOST[:PORT]\n");
            return 2;
        }
        if (!options.isSet("turn-secret-file")) {
            std::fprintf(stderr, "quivelo-lobby: --turn wants --turn-secret-file FILE too\n");
            return 2;
        }
        QString error;
        // On failure readSecret fills error, which is printed as it is before exiting with 2.
        const auto secret = relaycredentials::readSecret(options.value("turn-secret-file"), &error);
        if (!secret) {
            std::fprintf(stderr, "quivelo-lobby: %s\n", qPrintable(error));
            return 2;
        }
        settings.relayHost = relay.host();
        settings.relayPort = quint16(relayPort);
        settings.relaySecret = *secret;
    }
    LobbyServer lobby(settings, std::move(store));
    lobby.onLog = log;
    // Failing to listen exits with 1, unlike the bad-option exits with 2.
    if (!lobby.listen(quint16(port))) {
        std::fprintf(stderr, "quivelo-lobby: cannot listen on port %u: %s\n", port,
                     qPrintable(lobby.errorString()));
        return 1;
    }
    // Flushed at once so a process reading the output learns the bound port, which matters when 0
    // was asked for.
    std::printf("listening on port %u\n", unsigned(lobby.port()));
    std::fflush(stdout);

    // SIGINT or SIGTERM ends the event loop, so exec returns and the lobby is destroyed on leaving
    // main.
    platform::onTerminationSignal([&app](int) { app.quit(); });
    return app.exec();
}
