#pragma once

#include <QHostAddress>
#include <QString>

// Which addresses a table may be listed at, and how the lobby writes them.
namespace lobbyaddress {

// The address as people read it: an IPv4 address that reached a dual-stack
// listener (::ffff:a.b.c.d) becomes the dotted IPv4 address.
QHostAddress plain(const QHostAddress& address);

// Whether friends elsewhere on the internet could reach a table there: not a
// private, loopback, link-local, shared (100.64.0.0/10), unspecified or multicast
// address.
bool isPublic(const QHostAddress& address);

// "ADDRESS:PORT", an IPv6 address in brackets.
QString withPort(const QHostAddress& address, quint16 port);

}  // namespace lobbyaddress
