/*
 * Turns a lobby-and-code link into a table's link. The constructor aims a LobbyQuery at the lobby
 * and routes its finished signal to answered; start asks for the code, and answered emits found or
 * failed once per answer. probeLobby is a one-shot check that asks a lobby for its list and
 * reports only whether an error came back.
 */
#include "client/lobbylookup.h"

CodeLookup::CodeLookup(const InvitationLink& link, QObject* parent)
    : QObject(parent),
      code_(QString::fromStdString(link.code)),
      query_(QString::fromStdString(link.address), link.port) {
    connect(&query_, &LobbyQuery::finished, this, &CodeLookup::answered);
}

void CodeLookup::start() {
    query_.find(code_);
}

QString CodeLookup::tableLink(const LobbyEntry& entry) {
    return QString::fromStdString(InvitationLink{entry.address.toStdString(), entry.port}.text());
}

void CodeLookup::answered(const QList<LobbyEntry>& tables, const QString& error) {
    if (!error.isEmpty()) {
        // The error becomes a sentence: first letter raised and a full stop added when missing, so
        // "timed out" shows as "Timed out.". Indexing is sound because an empty error returned
        // above.
        emit failed(error[0].toUpper() + error.mid(1) + (error.endsWith('.') ? "" : "."));
        return;
    }
    // Only the table asked for: a lobby's answer is no more trusted than any peer's.
    for (const LobbyEntry& t : tables) {
        if (t.code.compare(code_, Qt::CaseInsensitive) == 0 &&
            InvitationLink::parse(tableLink(t).toStdString())) {
            emit found(tableLink(t));
            return;
        }
    }
    emit failed(QString("The lobby does not know the code %1.").arg(code_));
}

void probeLobby(const InvitationLink& lobby, QObject* context,
                const std::function<void(bool)>& done) {
    auto* query = new LobbyQuery(QString::fromStdString(lobby.address), lobby.port, context);
    QObject::connect(query, &LobbyQuery::finished, context,
                     [query, done](const QList<LobbyEntry>&, const QString& error) {
                         // The query is a child of context, so it goes with context if no answer
                         // comes; after an answer it is freed once the slot returns.
                         query->deleteLater();
                         done(error.isEmpty());
                     });
    query->list();
}
