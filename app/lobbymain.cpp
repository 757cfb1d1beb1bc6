// The internet lobby: quivelo-lobby [--port N] [--allow-private]. Hosts announce
// their tables to it and players list them or find one by its code; it keeps the
// list in memory and stops on SIGINT or SIGTERM.
#include <QCommandLineParser>
#include <cstdio>

#include "app/commandline.h"
#include "lobby/lobbyserver.h"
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
    if (const auto end = commandline::check(options, app.arguments())) return *end;
    bool ok = false;
    const uint port = options.value("port").toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "quivelo-lobby: --port wants a number from 0 to 65535\n");
        return 2;
    }

    LobbyServer::Options settings;
    settings.allowPrivate = options.isSet("allow-private");
    LobbyServer lobby(settings);
    lobby.onLog = [](const QString& line) {
        std::fprintf(stderr, "quivelo-lobby: %s\n", qPrintable(line));
        std::fflush(stderr);
    };
    if (!lobby.listen(quint16(port))) {
        std::fprintf(stderr, "quivelo-lobby: cannot listen on port %u: %s\n", port,
                     qPrintable(lobby.errorString()));
        return 1;
    }
    std::printf("listening on port %u\n", unsigned(lobby.port()));
    std::fflush(stdout);

    platform::onTerminationSignal([&app](int) { app.quit(); });
    return app.exec();
}
