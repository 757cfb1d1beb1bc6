/*
 * Keeps one table per announcer. It multicasts the table on announce, and a closing word on close
 * or destruction. It answers each readable question with the current table, but only when the
 * answer is small enough and the gate admits the asker's address. A process-wide list of announced
 * own-identifier ports, kept in step by announce, close and forgetOwnPort, lets isOwnTable know
 * this copy's tables when they are heard back.
 */
#include "net/lanannouncer.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QRandomGenerator>

namespace {

// The ports of the tables this copy announces under its own identifier, once for
// each announcer that does.
QList<quint16>& ownPorts() {
    // A function-local static, built on first use; a port announced by two announcers appears
    // twice, and removeOne takes only one entry.
    static QList<quint16> ports;
    return ports;
}

}  // namespace

std::uint64_t lan::ownTableId() {
    static const std::uint64_t id = [] {
        std::uint64_t drawn = 0;
        // Drawn again while zero, because 0 marks a table that gives no identifier.
        while (drawn == 0)
            drawn = QRandomGenerator::system()->generate64();
        return drawn;
    }();
    return id;
}

bool lan::isOwnTable(const QString& address, const Table& table) {
    // Cheap checks first; only then are all interface addresses walked, with tolerant comparison
    // so that an IPv4-mapped IPv6 sender still matches.
    if (table.id != ownTableId() || !ownPorts().contains(table.port)) return false;
    const QHostAddress from(address);
    for (const QHostAddress& mine : QNetworkInterface::allAddresses())
        if (mine.isEqual(from, QHostAddress::TolerantConversion)) return true;
    return false;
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
    // The previous table's port goes first, so announcing the same port again leaves one entry,
    // not two.
    forgetOwnPort();
    if (table.id == lan::ownTableId()) ownPorts().append(table.port);
    table_ = table;
    sockets_.sendToGroups(QByteArray::fromStdString(lan::tableDatagram(table)));
}

void LanAnnouncer::close() {
    if (!table_) return;
    sockets_.sendToGroups(QByteArray::fromStdString(lan::closedDatagram(table_->port)));
    forgetOwnPort();
    table_.reset();
}

void LanAnnouncer::forgetOwnPort() {
    if (table_ && table_->id == lan::ownTableId()) ownPorts().removeOne(table_->port);
}

void LanAnnouncer::received(const QByteArray& datagram, const QHostAddress& sender, quint16 port) {
    const auto d = lan::readDatagram(std::string_view(datagram.constData(), datagram.size()));
    // Only questions get an answer, and only once a table has been announced; other hosts' tables
    // and closes are ignored here.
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
