#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;

// One table as a lobby lists it (LOBBY_entry in lobby/protocol.md).
struct LobbyEntry {
    QString code;
    QString address;  // dotted IPv4 or IPv6, without brackets
    quint16 port = 0;
    int players = 0;
    int watching = 0;
    bool playing = false;
    bool relayed = false;
    QString name;

    // ADDRESS:PORT, an IPv6 address in brackets.
    QString place() const;
};

// Asks an internet lobby once, for its list of tables or for one table by its code,
// and reports the answer with `finished`. One question a query.
class LobbyQuery : public QObject {
    Q_OBJECT
  public:
    static constexpr int kLimitMs = 10 * 1000;  // connecting and the whole answer
    static constexpr int kMaxEntries = 500;     // the most a lobby lists

    LobbyQuery(const QString& host, quint16 port, QObject* parent = nullptr);
    ~LobbyQuery() override;

    void list();
    void find(const QString& code);

  signals:
    // The tables the lobby named (for find, none when it does not know the code), or
    // `error` in words for the player when the lobby could not be asked or a relayed
    // table's host did not let the player in.
    void finished(const QList<LobbyEntry>& tables, const QString& error);

  private:
    void ask(const QByteArray& question);
    void received();
    void handle(const QByteArray& message);
    void end(const QString& error = {});
    QString lobbyPlace() const;

    QString host_;
    quint16 port_;
    QByteArray question_;
    QTcpSocket* socket_ = nullptr;
    QByteArray pending_;
    QList<LobbyEntry> entries_;
    QString denied_;
    QTimer limit_;
    bool greeted_ = false;
    bool done_ = false;
};
