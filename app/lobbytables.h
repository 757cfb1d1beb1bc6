#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <cstdio>

#include "net/lobbyquery.h"

// quivelo-bot --lobby LOBBY --list: the tables an internet lobby lists, one a line,
// fields separated by tabs (a name may hold blanks):
//   CODE  ADDRESS:PORT  NAME  n/4  WATCHING  waiting|playing  direct|relayed
class LobbyTables : public QObject {
    Q_OBJECT
  public:
    // Exit codes: the lobby answered, or could not be asked.
    enum { Listed = 0, CannotAsk = 3 };

    LobbyTables(const QString& host, quint16 port, std::FILE* out);
    void run();  // `finished` follows with the exit code

  signals:
    void finished(int code);

  private:
    void print(const QList<LobbyEntry>& tables, const QString& error);

    LobbyQuery query_;
    std::FILE* out_;
};
