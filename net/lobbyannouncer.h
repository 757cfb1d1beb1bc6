#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class QTcpSocket;

// Keeps a host's table announced to an internet lobby (lobby/protocol.md): one
// connection, the table announced on it and its counts kept current, and, when the
// connection drops, a new one after a growing pause that announces again with the
// secret, so the table keeps its code. What the player should read of it comes as
// `reported` lines.
//
// A table the lobby cannot reach may be offered the lobby's TURN relay
// (`relayOffered`); whoever takes the relay says where the table is there
// (`announceRelayed`) and answers the lobby's `permitAsked` for each player who
// wants in. A new connection to the lobby starts direct: the lobby offers the relay
// again if it still cannot reach the table.
class LobbyAnnouncer : public QObject {
    Q_OBJECT
  public:
    struct Table {
        int players = 0;   // 0 to 4
        int watching = 0;  // 0 to 5
        bool playing = false;
        bool operator==(const Table&) const = default;
    };

    static constexpr int kMinTableGapMs = 1000;     // counts change the list at most once a second
    static constexpr int kKeepAliveMs = 30 * 1000;  // the lobby forgets a table silent for 90 s
    static constexpr int kFirstRetryMs = 2000;
    static constexpr int kMaxRetryMs = 60 * 1000;
    static constexpr int kConnectLimitMs = 10 * 1000;
    // Players waiting for an answer; asks beyond these are left for the lobby to end.
    static constexpr int kMaxPermitsAsked = 32;
    static constexpr int kMaxCredential = 256;

    static constexpr const char* kUnreachable =
        "The lobby could not reach this table: friends on the internet cannot join it.";

    // `host` and `port` name the lobby; the table goes by `name`.
    LobbyAnnouncer(const QString& host, quint16 port, bool isPublic, const QString& name,
                   QObject* parent = nullptr);
    ~LobbyAnnouncer() override;

    // Connects and announces `port` as the table's game port.
    void start(quint16 port);
    // Friends join at another port now (the router's outside port, say): announced
    // again, the code kept.
    void setPort(quint16 port);
    // The table now; the lobby hears of a change within a second.
    void setTable(const Table& table);
    // Shorter pauses for tests.
    void setRetryMs(int first, int max) {
        firstRetryMs_ = first;
        maxRetryMs_ = max;
    }

    // The code the lobby gave, and quivelo://LOBBY[:PORT]/CODE; empty before.
    QString code() const { return code_; }
    QString link() const;

    // The table is at `address` and `port` on the lobby's relay now: announced as such.
    void announceRelayed(const QHostAddress& address, quint16 port);
    // The table is at its own address again.
    void announceDirect();
    bool isRelayed() const { return !relayAddress_.isNull(); }
    // Lets the player of `ticket` in, or not; an unknown ticket is ignored.
    void answerPermit(const QString& ticket, bool permitted);
    // What the hosting player reads once the lobby reaches the table through the relay.
    static QString relayedText(const QString& link);

  signals:
    void reported(const QString& line);
    // The lobby's relay and credentials for it (again before they expire); `checkFrom`
    // is where the lobby's check of the relayed table comes from, to be permitted
    // first (null when the lobby did not say).
    void relayOffered(const QString& host, quint16 port, const QString& user,
                      const QString& password, const QHostAddress& checkFrom);
    // A player at `address` wants to join the relayed table: answerPermit(ticket, ...).
    void permitAsked(const QString& ticket, const QHostAddress& address);

  private:
    void connectNow();
    void received();
    void handle(const QByteArray& message);
    // Lets the current socket go, if any, and forgets the lobby's greeting.
    void dropSocket();
    void dropped(const QString& why);
    void announce();
    void sendTable();
    void tableChanged();
    void send(const QByteArray& message);
    void report(const QString& line);
    void offered(const QStringList& fields);
    void asked(const QStringList& fields);

    QString host_;
    quint16 lobbyPort_;
    bool public_;
    QString name_;
    quint16 port_ = 0;
    QTcpSocket* socket_ = nullptr;
    QByteArray pending_;  // bytes of a message not yet finished
    bool greeted_ = false;
    bool refused_ = false;  // the lobby said why it closes this connection
    QString code_, secret_;
    Table table_, sent_;
    bool sentAny_ = false;
    QElapsedTimer sinceTable_;
    QTimer tableTimer_, keepAlive_, retry_, connectLimit_;
    int retryMs_ = kFirstRetryMs;
    int firstRetryMs_ = kFirstRetryMs, maxRetryMs_ = kMaxRetryMs;
    QString lastReport_;
    QHostAddress relayAddress_;
    quint16 relayPort_ = 0;
    QSet<QString> asked_;  // tickets the lobby waits on
};
