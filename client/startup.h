#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class CodeLookup;
class LobbyListing;
class PortForward;
class Tchat;
struct InvitationLink;
class TableAnnouncer;
class WebFront;

// The roles a copy takes from its command line, when the main window is first
// shown: solo (no arguments: host a game on 127.0.0.1 against the computer), host
// (three arguments, the third exactly "true") or join (three arguments otherwise,
// or one invitation link; the address may be a link, which then gives the port). A
// link with a lobby's code asks that lobby where the table is; a lobby's own link
// opens Play with Others on its tables.
class Startup {
  public:
    explicit Startup(Tchat& window);
    ~Startup();

    void processparams();
    void hostpress();
    void joinpress();

    // The game port: 7775 in the programs; tests may use 0 (any free port).
    void setGamePort(std::uint16_t port) { port_ = port; }
    std::uint16_t gamePort() const { return port_; }

    // Before this copy stops hosting with others at its table (leaving, or playing
    // elsewhere): asks whether to close the game for them. True to go ahead.
    bool mayEndTable() const;

    // The home router's forwarding of a game hosted for others; null otherwise.
    const PortForward* portForward() const { return forward_.get(); }
    // The internet lobby's listing of a game hosted for others; null otherwise.
    LobbyListing* lobbyListing() const { return listing_.get(); }
    // Whether browsers may sit at the game this copy hosts.
    bool servesBrowsers() const { return web_ != nullptr; }

  private:
    void joinLink(const InvitationLink& link);
    void join(std::uint16_t port);
    // quivelo://LOBBY[:PORT]/CODE: the lobby says where the table is.
    void joinByCode(const InvitationLink& link);
    // quivelo://X[:PORT]/: the lobby's tables when X is a lobby, else the table at X.
    void openLobby(const InvitationLink& lobby, const std::optional<InvitationLink>& table);
    void listInLobby();

    Tchat& w_;
    std::uint16_t port_ = 7775;
    // A hosted game's table on the local network; it goes with the window, before the host.
    std::unique_ptr<TableAnnouncer> announcer_;
    std::unique_ptr<PortForward> forward_;
    // Goes before the host, whose listener it sorts for.
    std::unique_ptr<WebFront> web_;
    // Goes before the router's forwarding it announces, and before the host.
    std::unique_ptr<LobbyListing> listing_;
    std::unique_ptr<CodeLookup> lookup_;
};
