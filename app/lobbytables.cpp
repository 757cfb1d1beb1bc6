/*
 * Prints a lobby's tables as tab-separated lines. run() asks the LobbyQuery, and its finished
 * signal, connected in the constructor, hands the tables or an error to print(). print() writes
 * one line per table to the given stream, or the error to stderr. It then emits finished with
 * Listed or CannotAsk as the exit code.
 */
#include "app/lobbytables.h"

LobbyTables::LobbyTables(const QString& host, quint16 port, std::FILE* out)
    : query_(host, port), out_(out) {
    connect(&query_, &LobbyQuery::finished, this, &LobbyTables::print);
}

void LobbyTables::run() {
    query_.list();
}

void LobbyTables::print(const QList<LobbyEntry>& tables, const QString& error) {
    if (!error.isEmpty()) {
        std::fprintf(stderr, "quivelo-bot: %s\n", qPrintable(error));
        emit finished(CannotAsk);
        return;
    }
    for (const LobbyEntry& t : tables) {
        // A tab or line break inside a name would shift the fields that follow.
        QString name = t.name;
        for (QChar& c : name)
            if (c.category() == QChar::Other_Control) c = ' ';
        const QString line = QStringList{t.code,
                                         t.place(),
                                         name,
                                         QString::number(t.players) + "/4",
                                         QString::number(t.watching),
                                         t.playing ? "playing" : "waiting",
                                         t.relayed ? "relayed" : "direct"}
                                 .join('\t') +
                             '\n';
        std::fputs(line.toUtf8().constData(), out_);
    }
    std::fflush(out_);
    emit finished(Listed);
}
