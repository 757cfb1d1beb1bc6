#include "net/lanannouncer.h"

#include <QRandomGenerator>

std::uint64_t lan::ownTableId() {
    static const std::uint64_t id = [] {
        std::uint64_t drawn = 0;
        while (drawn == 0)
            drawn = QRandomGenerator::system()->generate64();
        return drawn;
    }();
    return id;
}

LanAnnouncer::LanAnnouncer(QObject* parent) : QObject(parent), sockets_(this) {
    sockets_.onDatagram = [this](const QByteArray& d, const QHostAddress& from, quint16 port) {
        received(d, from, port);
    };
}

LanAnnouncer::~LanAnnouncer() {
    close();
}

bool LanAnnouncer::start(quint16 port) {
    return lan::enabled() && sockets_.bind(port, true);
}

void LanAnnouncer::announce(const lan::Table& table) {
    table_ = table;
    sockets_.sendToGroups(QByteArray::fromStdString(lan::tableDatagram(table)));
}

void LanAnnouncer::close() {
    if (!table_) return;
    sockets_.sendToGroups(QByteArray::fromStdString(lan::closedDatagram(table_->port)));
    table_.reset();
}

void LanAnnouncer::received(const QByteArray& datagram, const QHostAddress& sender, quint16 port) {
    const auto d = lan::readDatagram(std::string_view(datagram.constData(), datagram.size()));
    if (!d || d->kind != lan::Kind::Ask || !table_) return;
    const QByteArray answer = QByteArray::fromStdString(lan::tableDatagram(*table_));
    // Never a reflector: small answers, once a second to any one address.
    if (qsizetype(answer.size()) > datagram.size() + qsizetype(lan::kAnswerAllowance) ||
        !gate_.admit(sender.toString().toStdString(), lan::nowMs())) {
        ++unanswered_;
        return;
    }
    ++answered_;
    sockets_.sendTo(answer, sender, port);
}
