#include "client/connectionwatch.h"

#include <QLabel>

#include "client/messagequeue.h"
#include "client/tchat.h"
#include "net/farewell.h"
#include "net/invitationlink.h"
#include "net/protocol.h"
#include "net/tsock.h"
#include "platform/messagebox.h"

ConnectionWatch::ConnectionWatch(Tchat& window) : w_(window), liveness_(window) {
    connectTimer_.setSingleShot(true);
    connectTimer_.setInterval(kConnectTimeoutMs);
    QObject::connect(&connectTimer_, &QTimer::timeout, &w_,
                     [this] { giveUp("Could not reach a game at %1: no answer."); });
    w_.sock->OnInfo = [this](TSock* s, TSocketInfo info, const QString& text) {
        sockInfo(s, info, text);
    };
}

void ConnectionWatch::open() {
    established_ = false;
    // A name with several addresses shares the limit among them; every attempt
    // gets the keepalive.
    w_.sock->setConnectTimeout(connectTimer_.interval());
    w_.sock->setKeepAlive(keepAlive_.idleS, keepAlive_.intervalS, keepAlive_.probes);
    try {
        w_.sock->Open();  // a name that cannot be looked up raises, and nothing waits
    } catch (...) {
        notConnected();
        throw;
    }
    connectTimer_.start();
}

void ConnectionWatch::sockInfo(TSock*, TSocketInfo info, const QString& text) {
    if (info == TSocketInfo::siConnect) {
        established_ = true;
        connectTimer_.stop();
    } else if (info == TSocketInfo::siError && !established_ && connectTimer_.isActive()) {
        giveUp(text.contains("WSAECONNREFUSED") ? "No game is hosted at %1."
                                                : "Could not reach a game at %1: no answer.");
    } else if (text == "Socket Closed" && established_) {
        established_ = false;
        // What the host sent before it closed (its goodbye among it) is handled first.
        w_.queue().endOfConnection(
            [this] { end(goodbye_.isEmpty() ? QString(farewell::kLost) : goodbye_); });
    }
}

void ConnectionWatch::notConnected() {
    // Four "<Waiting>" seats under "Waiting.." would look like an open table.
    w_.control<QLabel>("label_turn")->setText("Not connected.");
}

void ConnectionWatch::giveUp(const QString& why) {
    connectTimer_.stop();
    notConnected();
    w_.sock->Close();
    // The table as a link would name it: its port only when that is not the game's own.
    // Of several addresses tried in turn, the first is the one the player chose.
    const InvitationLink table{w_.state().hostaddress.section(',', 0, 0).toStdString(),
                               std::uint16_t(w_.sock->PortName().toUInt())};
    w_.addlinetochat(why.arg(QString::fromStdString(table.place())), Tchat::systemColour());
    w_.addlinetochat("File > Join a Game… tries again.", Tchat::systemColour());
}

void ConnectionWatch::goodbye(const QByteArray& data) {
    goodbye_ = farewell::forReason(protocol::Fields(protocol::Msg::goodbye, data).raw(0));
}

void ConnectionWatch::end(const QString& text) {
    if (ending_) return;
    ending_ = true;
    w_.state().loggedin = false;
    platform::messageBox(text);
    w_.close();
}
