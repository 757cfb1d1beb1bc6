#pragma once

#include <cstdint>
#include <memory>

class PortForward;
class Tchat;
struct InvitationLink;
class TableAnnouncer;
class WebFront;

// The roles a copy takes from its command line, when the main window is first
// shown: solo (no arguments: host a game on 127.0.0.1 against the computer), host
// (three arguments, the third exactly "true") or join (three arguments otherwise,
// or one invitation link; the address may be a link, which then gives the port).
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
    // Whether browsers may sit at the game this copy hosts.
    bool servesBrowsers() const { return web_ != nullptr; }

  private:
    void joinLink(const InvitationLink& link);
    void join(std::uint16_t port);

    Tchat& w_;
    std::uint16_t port_ = 7775;
    // A hosted game's table on the local network; it goes with the window, before the host.
    std::unique_ptr<TableAnnouncer> announcer_;
    std::unique_ptr<PortForward> forward_;
    // Goes before the host, whose listener it sorts for.
    std::unique_ptr<WebFront> web_;
};
