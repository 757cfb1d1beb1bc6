// The game host without a window:
// quivelo-host [--port N] [--keepalive I,N,C] [--no-announce] [--forward-port] [--no-web]
//              [--lobby LOBBY[:PORT] [--private] [--name NAME]].
// Browsers sit at the table from http://ADDRESS:PORT/ unless --no-web. The first connection takes
// seat 1 and may start games; seat 2 is Vuzi whenever nobody holds it.
#include <QCommandLineParser>
#include <QNetworkInterface>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/commandline.h"
#include "host/lobbylisting.h"
#include "host/random.h"
#include "host/tableannouncer.h"
#include "host/tserver.h"
#include "net/invitationlink.h"
#include "net/lannetworks.h"
#include "net/portforward.h"
#include "net/tsock.h"
#include "platform/coreapplication.h"
#include "platform/termination.h"
#include "web/webfront.h"

namespace {

// The links a browser on the network may open: every address of the machine but
// loopback (IPv6 link-local ones need a zone, which browsers do not take), or
// loopback when there is nothing else.
QStringList browserLinks(std::uint16_t port) {
    QStringList links;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.isLoopback() || a.isLinkLocal()) continue;
        links << QString::fromStdString(
            InvitationLink{a.toString().toStdString(), port}.browserLink());
    }
    if (links.isEmpty())
        links << QString::fromStdString(InvitationLink{"127.0.0.1", port}.browserLink());
    return links;
}

}  // namespace

int main(int argc, char** argv) {
    platform::CoreApplication app(argc, argv);
    app.setApplicationName("quivelo-host");
    QCommandLineParser options;
    options.setApplicationDescription("The Quivelo game host, without a window.");
    options.addOption({"port", "TCP port to listen on (0: any free port).", "N", "7775"});
    options.addOption({"keepalive",
                       "Keepalive of the connections: idle seconds, seconds between probes, "
                       "probes (default 20,5,4).",
                       "I,N,C"});
    options.addOption({"no-announce", "Keep the table quiet on the local network."});
    options.addOption({"forward-port",
                       "Ask the home router (UPnP IGD or NAT-PMP) to forward the game port to "
                       "this machine while the host runs, and log the outside link."});
    options.addOption({"no-web",
                       "Serve game clients only: no web client and no browser seats on the "
                       "game port."});
    options.addOption({"lobby",
                       "List the table in this internet lobby (port 7774 unless given) and log "
                       "its code and link.",
                       "LOBBY[:PORT]"});
    options.addOption(
        {"private", "With --lobby: the lobby does not list the table; its code joins it."});
    options.addOption(
        {"name", "With --lobby: the table's name (default \"Table on MACHINE\").", "NAME"});
    if (const auto end = commandline::check(options, app.arguments())) return *end;
    std::optional<InvitationLink> lobby;
    if (options.isSet("lobby")) {
        lobby = InvitationLink::parseLobby(options.value("lobby").toStdString());
        if (!lobby) {
            std::fprintf(stderr, "quivelo-host: --lobby wants LOBBY[:PORT]\n");
            return 2;
        }
    } else if (options.isSet("private") || options.isSet("name")) {
        std::fprintf(stderr, "quivelo-host: --private and --name go with --lobby\n");
        return 2;
    }
    bool ok = false;
    const uint port = options.value("port").toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "quivelo-host: --port wants a number from 0 to 65535\n");
        return 2;
    }

    rng::randomize();
    TServer server;
    if (options.isSet("keepalive")) {
        const QStringList parts = options.value("keepalive").split(',');
        std::array<int, 3> k{};
        bool good = parts.size() == 3;
        for (int i = 0; good && i < 3; ++i) {
            k[size_t(i)] = parts[i].toInt(&good);
            good = good && k[size_t(i)] > 0;
        }
        if (!good) {
            std::fprintf(stderr, "quivelo-host: --keepalive wants three positive numbers\n");
            return 2;
        }
        server.setKeepAlive(k[0], k[1], k[2]);
    }
    server.onLog = [](const QString& line) {
        std::fprintf(stderr, "quivelo-host: %s\n", qPrintable(line));
        std::fflush(stderr);
    };
    try {
        server.startListening(std::uint16_t(port));
    } catch (const ESockException& e) {
        std::fprintf(stderr, "quivelo-host: cannot listen on port %u: %s\n", port, e.what());
        return 1;
    }
    std::printf("listening on port %u\n", unsigned(server.listeningPort()));
    std::unique_ptr<WebFront> web;
    if (!options.isSet("no-web")) {
        web = std::make_unique<WebFront>(server);
        for (const QString& link : browserLinks(server.listeningPort()))
            std::printf("browsers join at %s\n", qPrintable(link));
    }
    std::fflush(stdout);
    // Declared after the host, so it goes first and its close is announced.
    TableAnnouncer announcer(server, TableAnnouncer::Naming::ByMachine);
    if (!options.isSet("no-announce") && !announcer.start() && lan::enabled())
        std::fprintf(stderr, "quivelo-host: the table is not announced on the local network\n");

    // Goes before the host at the end: its removal of the forwarding waits briefly.
    std::unique_ptr<PortForward> forward;
    if (options.isSet("forward-port") && lan::enabled()) {
        forward = std::make_unique<PortForward>(server.listeningPort());
        QObject::connect(forward.get(), &PortForward::reported, server.onLog);
    }
    // Goes before the router's forwarding, whose outside port it announces.
    std::unique_ptr<LobbyListing> listing;
    if (lobby) {
        const QString name = options.isSet("name") ? options.value("name").trimmed()
                                                   : LobbyListing::machineTableName();
        listing = std::make_unique<LobbyListing>(server, forward.get(),
                                                 QString::fromStdString(lobby->address),
                                                 lobby->port, !options.isSet("private"), name);
        QObject::connect(&listing->announcer(), &LobbyAnnouncer::reported, server.onLog);
        listing->start();
    }

    platform::onTerminationSignal([&app](int) { app.quit(); });
    return app.exec();
}
