#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QString>

// The addresses of removed players, kept away from the table for ten minutes. One
// player reaches a table at more than one address: over IPv4 or IPv4 mapped into
// IPv6, over 127.0.0.1 or ::1, from any address of his IPv6 network. So a bar covers
// the whole of what he may come from: the IPv4 address, all of loopback, the /64.
class RemovalBar {
  public:
    static constexpr int kBarMs = 10 * 60 * 1000;
    static constexpr int kMaxBarred = 64;

    void bar(const QString& address);
    bool covers(const QString& address);

    // What a bar on `address` covers, as one text: "a.b.c.d", "loopback" or the
    // first 64 bits of an IPv6 address. Text that is no address stands for itself.
    static QString reach(const QString& address);

  private:
    QHash<QString, QDeadlineTimer> barred_;  // by reach
};
