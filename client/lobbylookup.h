#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "net/invitationlink.h"
#include "net/lobbyquery.h"

// Asks a lobby where the table with a code is. `found` gives the table's own
// link, which a join reads like any other; `failed` says in words for the player
// why there is none.
class CodeLookup : public QObject {
    Q_OBJECT
  public:
    // `link` names the lobby and the code: quivelo://LOBBY[:PORT]/CODE.
    explicit CodeLookup(const InvitationLink& link, QObject* parent = nullptr);
    void start();

    // The link of the table an entry names.
    static QString tableLink(const LobbyEntry& entry);

  signals:
    void found(const QString& tableLink);
    void failed(const QString& why);

  private:
    void answered(const QList<LobbyEntry>& tables, const QString& error);

    QString code_;
    LobbyQuery query_;
};

// Whether a lobby answers at `lobby`: `done(true)` when it does, `done(false)` when
// nothing answers there as a lobby (a table's link ending in "/", say). A call with
// a dead `context` is dropped.
void probeLobby(const InvitationLink& lobby, QObject* context,
                const std::function<void(bool)>& done);
