#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>

#include "tests/support/peer.h"

// A game host as the lobby sees it on its visit: it greets every connection.
class FakeTable {
  public:
    explicit FakeTable(const QHostAddress& at = QHostAddress::LocalHost);
    quint16 port() const { return server_.serverPort(); }
    QByteArray portText() const { return QByteArray::number(port()); }
    bool listening = false;
    int visits = 0;

  private:
    QTcpServer server_;
};

// A port on loopback where nothing listens.
quint16 deadPort();
// The lobby's answer to LOBBY_list+, LOBBY_end included.
QList<QByteArray> listing(TestClient& player);
// The LOBBY_entry for `code` in a listing, or empty.
QByteArray entryOf(const QList<QByteArray>& answer, const QByteArray& code);
