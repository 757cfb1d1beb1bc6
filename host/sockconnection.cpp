#include "host/sockconnection.h"

#include "net/tsock.h"

SockConnection::SockConnection(TSock* sock, const QString& peerAddress, QObject* parent)
    : Connection(peerAddress, parent), sock_(sock) {
    sock_->setParent(this);
    sock_->OnRead = [this](TSock* s, int) {
        if (onReceived) onReceived(this, s->Receive());
    };
    // A closed socket reports its close again if closed again; the host hears it once.
    sock_->OnInfo = [this](TSock*, TSocketInfo info, const QString& text) {
        if (info == TSocketInfo::siError && onError) {
            onError(this, text);
        } else if (info == TSocketInfo::siClose && text == "Socket Closed" && !closed_) {
            closed_ = true;
            if (onClosed) onClosed(this);
        }
    };
}

SockConnection::~SockConnection() {
    // Going down with the host or a dropped seat: nobody is left to be told.
    sock_->OnInfo = nullptr;
    sock_->OnRead = nullptr;
}

void SockConnection::send(const QByteArray& bytes) {
    if (sock_->hasHandle()) sock_->Send(bytes);
}

void SockConnection::sendAndClose(const QByteArray& lastWords) {
    sock_->SendAndClose(lastWords);
}

void SockConnection::close() {
    sock_->Close();
}

bool SockConnection::isOpen() const {
    return sock_->hasHandle();
}

bool SockConnection::overflowed() const {
    return sock_->overflowed();
}

void SockConnection::setOutputLimit(qsizetype bytes) {
    sock_->setOutputLimit(bytes);
}

void SockConnection::setKeepAlive(int idleS, int intervalS, int probes) {
    sock_->setKeepAlive(idleS, intervalS, probes);
}
