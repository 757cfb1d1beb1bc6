/*
 * Drives a computer player over one TSock connection. run opens the connection and arms a connect
 * deadline. Incoming bytes are framed into messages and pushed onto queue_, which passes each one
 * to handle, and handle answers the host according to the message type. end records only the first
 * outcome and emits finished once; after that, handle ignores everything. Between messages,
 * thrown_ and rolledUnfinished_ carry the turn state, and names_ keeps the seat names used in the
 * printed reports.
 */
#include "app/bot.h"

#include <QTimer>

#include "net/farewell.h"
#include "net/protocol.h"
#include "net/tsock.h"

using protocol::Fields;
using protocol::Msg;

namespace {
constexpr int kTickMs = 1;
// However many addresses a name has and however silent they are, as in the window.
constexpr int kConnectLimitMs = 10000;
// Queued when the connection closes; received lines are cut at this byte, so none is it.
const QByteArray kEndMarker(1, char(0xFF));
}  // namespace

Bot::Bot(Options options, std::FILE* out)
    : options_(std::move(options)),
      out_(out),
      queue_(kTickMs, [this](QByteArray& line) { handle(line); }) {
    // Seat 2 has a name from the start and gets it back on disconnect; the other seats get theirs
    // from the host.
    names_[2] = "Vuzi";
}

Bot::~Bot() {
    // The connection closes with the bot; its reports have nobody to reach.
    if (sock_) sock_->OnInfo = nullptr;
}

void Bot::print(const QString& line) {
    // Flushed after each line so reports show at once even when the output goes to a pipe or a
    // file.
    std::fprintf(out_, "%s\n", qPrintable(line));
    std::fflush(out_);
}

void Bot::join(const QString& host, quint16 port) {
    options_.host = host;
    options_.port = port;
    run();
}

void Bot::run() {
    sock_ = new TSock(this);
    sock_->setHostName(options_.host);
    sock_->setPortName(QString::number(options_.port));
    // A silent address of a name gives way to the next one, as in the window.
    sock_->setConnectTimeout(10000);
    sock_->OnRead = [this](TSock* s, int) {
        // Messages go through queue_ instead of straight to handle, the same path the closing
        // marker takes. So the marker arrives after every message read before the close, and
        // goodbye_ is already set when it is handled. A false return from feed ends the bot.
        if (!framer_.feed(s->Receive(), [this](const QByteArray& m) { queue_.push(m); }))
            end(ConnectionLost, "the host sent an endless message");
    };
    // A single-shot deadline for the whole connect, parented to the bot; it starts only if Open
    // does not throw, and siConnect stops it.
    auto* limit = new QTimer(this);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this,
            [this] { end(CannotConnect, cannotConnect("no answer within 10 s")); });
    sock_->OnInfo = [this, limit](TSock*, TSocketInfo kind, const QString& text) {
        // An error once connected is no connect failure; it falls through to the closing test
        // below.
        if (kind == TSocketInfo::siConnect)
            limit->stop();
        else if (kind == TSocketInfo::siError && !sock_->Connected())
            end(CannotConnect, cannotConnect(text));
        else if (text == "Socket Closed")
            queue_.push(kEndMarker);  // after what the host said before it closed
    };
    try {
        sock_->Open();
        limit->start(kConnectLimitMs);
    } catch (const ESockException& e) {
        end(CannotConnect, cannotConnect(e.what()));
    }
}

QString Bot::cannotConnect(const QString& why) const {
    return "cannot connect to " + options_.host + ":" + QString::number(options_.port) + ": " + why;
}

void Bot::end(Outcome outcome, const QString& why) {
    // Only the first outcome counts: a later call, such as a socket error after the deadline
    // fired, neither prints nor emits again.
    if (outcome_ != Running) return;
    outcome_ = outcome;
    if (!why.isEmpty()) std::fprintf(stderr, "quivelo-bot: %s\n", qPrintable(why));
    emit finished(outcome);
}

void Bot::send(const QByteArray& message) {
    if (sock_ && sock_->hasHandle()) sock_->Send(message);
}

QString Bot::seatName(int seat) const {
    // Seats outside 1 to 9 and unnamed seats read as "seat N": seatName(0) gives "seat 0", an
    // unnamed seat 4 "seat 4".
    QString name = seat >= 1 && seat <= 9 ? names_[size_t(seat)] : QString();
    return name.isEmpty() ? QString("seat %1").arg(seat) : name;
}

void Bot::handle(const QByteArray& line) {
    if (outcome_ != Running) return;
    if (line == kEndMarker) {
        // A goodbye seen earlier supplies its farewell text; without one the generic
        // lost-connection text is used.
        end(ConnectionLost, goodbye_.isEmpty() ? QString(farewell::kLost) : goodbye_);
        return;
    }
    const protocol::Split parts = protocol::split(line);
    const protocol::MessageDef* def =
        protocol::find(parts.command, protocol::Direction::HostToClient);
    if (!def) return;
    try {
        const Fields f(def->id, parts.args);
        switch (def->id) {
            case Msg::sendlogininfo:
                // The seat the host assigns; the turn, naming and game-start cases below compare
                // against it.
                myseat_ = f.number(0);
                // A key from an earlier connection claims that seat back, card and all.
                if (!options_.seatKey.isEmpty())
                    send(protocol::build(Msg::comeback, {myseat_, QString(options_.seatKey)}));
                send(protocol::build(Msg::logininfo,
                                     {myseat_, QString(protocol::kVersion), options_.name}));
                break;
            case Msg::seatkey:
                print("seat key: " + f.text(1));
                break;
            case Msg::full:
                end(GameFull, farewell::kFull);
                break;
            case Msg::goodbye:
                goodbye_ = farewell::forReason(f.raw(0));
                break;
            case Msg::newplayerinfo:
            case Msg::existingplayers: {
                const int seat = f.number(0);
                if (seat >= 1 && seat <= 9) names_[size_t(seat)] = f.text(1);
                // The bot's own seat is not listed this way; newplayerinfo for it prints the
                // seated line instead, and only then may seat 1 with a start mode ask for the
                // first game.
                if (seat != myseat_) print(QString("seat %1: ").arg(seat) + f.text(1));
                if (def->id == Msg::newplayerinfo && seat == myseat_) {
                    print(options_.name + QString(" sits in seat %1").arg(myseat_));
                    if (myseat_ == 1 && !options_.start.isEmpty())
                        send(protocol::build(Msg::startgameRequest, {1, QString(options_.start)}));
                }
                break;
            }
            case Msg::playerdisconnected: {
                const int seat = f.number(0);
                if (seat >= 1 && seat <= 9) names_[size_t(seat)] = seat == 2 ? "Vuzi" : QString();
                break;
            }
            case Msg::startgameAnnouncement:
                print(seatName(f.number(0)) +
                      (f.raw(1) == "t" ? " started a team game" : " started a game"));
                break;
            case Msg::nextplayer:
                // A normal turn: nextplayer for its own seat sets thrown_ and asks to throw, then
                // thedart sees thrown_, clears it and asks for autoplace. If a dart already came
                // before the turn is announced again, autoplace goes out at once instead of a
                // second throw. Every nextplayer clears rolledUnfinished_.
                if (f.number(0) == myseat_ && rolledUnfinished_) {
                    // Back in a seat whose turn was already thrown: finish it.
                    send(protocol::build(Msg::autoplace, {myseat_}));
                } else if (f.number(0) == myseat_) {
                    thrown_ = true;
                    send(protocol::build(Msg::throwdarts, {myseat_}));
                }
                rolledUnfinished_ = false;
                break;
            case Msg::thedart:
                rolledUnfinished_ = true;
                if (thrown_) {
                    thrown_ = false;
                    send(protocol::build(Msg::autoplace, {myseat_}));
                }
                break;
            case Msg::endturn: {
                rolledUnfinished_ = false;
                const int seat = f.number(0);
                // Field 0 is the seat, 1 the score and 2 to 4 the darts; an unnamed seat 3 prints
                // as "seat 3 (seat 3): darts ...".
                print(QString("seat %1 (%2): darts %3 %4 %5, score %6")
                          .arg(QString::number(seat), seatName(seat), f.text(2), f.text(3),
                               f.text(4), QString::number(f.number(1))));
                break;
            }
            case Msg::winner:
                print(QString("winner: %1").arg(f.text(0)));
                // With games 2, the first winner makes gamesPlayed_ 1, and seat 1 with a start
                // mode asks for another game; the second winner reaches 2 and ends with Done.
                if (++gamesPlayed_ >= options_.games) {
                    end(Done);
                } else if (myseat_ == 1 && !options_.start.isEmpty()) {
                    send(protocol::build(Msg::startgameRequest, {1, QString(options_.start)}));
                }
                break;
            default:
                break;
        }
    } catch (const protocol::ProtocolError& e) {
        // A malformed known message is reported and dropped; the bot keeps running.
        std::fprintf(stderr, "quivelo-bot: dropped %s: %s\n", line.constData(), e.what());
    }
}
