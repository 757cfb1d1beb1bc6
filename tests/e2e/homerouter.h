#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A home network behind a router running Debian's miniupnpd, and a machine outside,
// in three network namespaces of the test's own (see tests/e2e/home-router). The
// home machine is 10.78.0.2; the router is 10.78.0.1 inside and 198.51.100.1 outside,
// where the outside machine (198.51.100.2) reaches forwarded ports. Needs root.
class HomeRouter {
  public:
    HomeRouter();
    ~HomeRouter();

    bool ready() const { return ready_; }
    // Starts the router's daemon: "upnp" (UPnP IGD and NAT-PMP) or "natpmp" (alone),
    // declaring `outside` as its outside address.
    bool startDaemon(const QString& mode = "upnp", const QString& outside = "1.2.3.4");
    bool stopDaemon();

    QStringList inHome() const { return {"ip", "netns", "exec", "qhome" + id_}; }
    QStringList inOutside() const { return {"ip", "netns", "exec", "qout" + id_}; }
    QString routerNamespace() const { return "qrouter" + id_; }
    // What a command run in the home network printed.
    QString runInHome(const QStringList& command) const;
    // The router's port forwardings as nftables holds them.
    QString forwardings() const;

  private:
    QString id_;
    QTemporaryDir dir_;
    bool ready_ = false;
};
