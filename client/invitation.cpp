/*
 * Reads invitation links from text and acts on a link passed in by a later copy. read accepts only
 * table links and readCode only lobby code links, and both refuse text longer than
 * InvitationLink::kMaxLength; linkText and readList build on them. offerJoin checks whether a link
 * names a lobby, probes it, and then chooses between the lobby offer and askToJoin. The asking
 * flag keeps a second link from opening another question while one is pending.
 */
#include "client/invitation.h"

#include <QApplication>
#include <QMessageBox>
#include <QNetworkInterface>

#include "client/handover.h"
#include "client/lobbylookup.h"
#include "client/lobbyplace.h"
#include "client/settings.h"
#include "client/tchat.h"
#include "net/tsock.h"
#include "platform/inifile.h"
#include "platform/loginname.h"
#include "platform/messagebox.h"

namespace invitation {

namespace {

constexpr int kMaxName = 24;  // as the dialog takes it

// Set while a lobby probe or the confirm box is pending; offerJoin and askToJoin both return early
// while it is set.
bool asking = false;

void askToJoin(Tchat& window, const QString& text);

}  // namespace

std::optional<InvitationLink> read(const QString& text) {
    if (text.size() > int(InvitationLink::kMaxLength)) return std::nullopt;
    std::optional<InvitationLink> link = InvitationLink::parse(text.toStdString());
    // A code is the lobby's: its address is the lobby's, not a table's (readCode).
    // Taken as a table, it would join the lobby itself.
    if (link && !link->code.empty()) return std::nullopt;
    return link;
}

std::optional<InvitationLink> readCode(const QString& text) {
    if (text.size() > int(InvitationLink::kMaxLength)) return std::nullopt;
    std::optional<InvitationLink> link = InvitationLink::parse(text.toStdString());
    if (!link || link->code.empty()) return std::nullopt;
    return link;
}

QString linkText(const QString& text) {
    // A link ending in "/" stays as it is: it may be a lobby's.
    if (lobbyplace::fromLink(text)) return text;
    if (const auto link = readCode(text)) return QString::fromStdString(link->text());
    if (const auto link = read(text)) return QString::fromStdString(link->text());
    return {};
}

std::optional<InvitationLink> readList(const QString& text) {
    const QStringList items = text.split(',');
    // A single item is refused here, so one link goes through read instead; the upper bound is
    // TSock::kMaxHostList.
    if (items.size() < 2 || items.size() > TSock::kMaxHostList) return std::nullopt;
    InvitationLink all;
    for (const QString& item : items) {
        const auto link = read(item);
        // Every link must share the first link's port: links to hosts a and b, both at port 7000,
        // give the address "a,b" and port 7000, while a different second port gives nothing.
        if (!link || (item != items.front() && link->port != all.port)) return std::nullopt;
        all.port = link->port;
        all.address += (all.address.empty() ? "" : ",") + link->address;
    }
    return all;
}

QString playerName() {
    QString name =
        platform::settingsFile().readString(Settings::kSection, "Playername", "").trimmed();
    // A name starting with '-' is replaced, like an empty one, by the login name. After cutting it
    // to kMaxName, a name that is still empty or starts with '-' becomes "Player".
    if (name.isEmpty() || name.startsWith('-')) name = platform::loginName();
    name = name.left(kMaxName);
    return name.isEmpty() || name.startsWith('-') ? QStringLiteral("Player") : name;
}

void offerJoin(Tchat& window, const QString& text) {
    if (asking) return;
    if (const auto lobby = lobbyplace::fromLink(text)) {
        asking = true;
        // The lambda copies the link text and the lobby because it runs after offerJoin has
        // returned; asking stays set until the probe answers.
        probeLobby(*lobby, &window, [&window, text, lobby = *lobby](bool isLobby) {
            asking = false;
            if (isLobby)
                handover::offerLobby(window, lobby);
            else
                askToJoin(window, text);
        });
        return;
    }
    askToJoin(window, text);
}

namespace {

void askToJoin(Tchat& window, const QString& text) {
    // A code link is tried first so the question can name the code and the lobby; otherwise the
    // text is read as a table link and the place comes from it.
    std::optional<InvitationLink> link = readCode(text);
    const QString place =
        link ? QString("the table %1 at %2")
                   .arg(QString::fromStdString(link->code), QString::fromStdString(link->place()))
             : QString();
    if (!link) link = read(text);
    if (!link || asking) return;
    // The confirm box blocks, and asking stays set around it so that links arriving meanwhile are
    // dropped.
    asking = true;
    const bool yes = platform::confirmBox(
        QString("Leave this game and join %1?")
            .arg(place.isEmpty() ? QString::fromStdString(link->place()) : place));
    asking = false;
    if (!yes) return;
    // The new copy is started with the link's normalized text, not the text as received.
    handover::restartWith(window, {QString::fromStdString(link->text())});
    // A box still waiting for its click (a failed start of this game, say) would
    // hold this copy open; "No" is the safe answer to any question it asks.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            box->done(QMessageBox::No);
}

}  // namespace

QStringList linksToThisMachine(quint16 port) {
    QStringList links;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.isLoopback() || a.isLinkLocal()) continue;  // a link-local one needs its interface
        if (a.protocol() != QAbstractSocket::IPv4Protocol &&
            a.protocol() != QAbstractSocket::IPv6Protocol)
            continue;
        InvitationLink link{a.toString().toStdString(), port};
        // Only addresses whose link text parses back as a link are offered.
        if (InvitationLink::parse(link.text())) links << QString::fromStdString(link.text());
    }
    // The loopback link is the fallback, so the list is never empty.
    if (links.isEmpty()) links << QString::fromStdString(InvitationLink{"127.0.0.1", port}.text());
    return links;
}

QString browserLink(const QString& link) {
    // Only a table link gives a browser link; a code link or other text yields an empty string.
    const std::optional<InvitationLink> table = read(link);
    return table ? QString::fromStdString(table->browserLink()) : QString();
}

}  // namespace invitation
