/*
 * Builds and drives the Play with Others dialog. Two radio buttons pick hosting or joining, and
 * showRole then shows the widgets for that choice, including the internet rows that showInternet
 * also redraws whenever the port forwarding reports. Picking a table from the local or internet
 * lists fills in the address and confirms at once. confirm checks the name and address, saves them
 * to the settings file and accepts, and arguments() then gives the new command line. Checkbox
 * choices are written the moment they change and read back by routerForwardingWanted and
 * browserSeatWanted.
 */
#include "client/hostjoindialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>

#include "client/internettables.h"
#include "client/invitation.h"
#include "client/invitationlinks.h"
#include "client/lantablelist.h"
#include "client/lobbyhostbox.h"
#include "client/qrcode.h"
#include "net/portforward.h"
#include "platform/inifile.h"

namespace {

const QString kSection = "Quivelo";
constexpr int kMaxName = 24;  // the host cuts longer names anyway
const QString kForwardKey = "Forwardport";
const QString kWebKey = "Webseat";
// Big enough for a phone's camera across a table, small enough for a laptop's screen.
constexpr int kQrModulePx = 5;

// Kept only when the player changes it, so a default can change in a later version.
void rememberChoice(const QString& key, bool on) {
    // A failed write is reported on stderr and otherwise ignored, so the checkbox keeps working
    // for this session.
    try {
        platform::settingsFile().writeString(kSection, key, on ? "true" : "false");
    } catch (const platform::EIniWrite& e) {
        std::fprintf(stderr, "quivelo: %s\n", e.what());
    }
}

// The browser link a phone at the table can open: an IPv4 address first, since
// every phone on the local network has one; none when the machine has no network.
QString phoneLink(const QStringList& links) {
    // Keeps the first non-IPv4 browser link as a fallback: links to loopback, IPv6 X and IPv4 Y
    // give Y's browser link, while loopback and IPv6 X alone give X's. Links that invitation::read
    // rejects are skipped.
    QString any;
    for (const QString& link : links) {
        const auto table = invitation::read(link);
        if (!table) continue;
        const QHostAddress address(QString::fromStdString(table->address));
        // A phone cannot reach this machine at its loopback address.
        if (address.isLoopback()) continue;
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return invitation::browserLink(link);
        if (any.isEmpty()) any = invitation::browserLink(link);
    }
    return any;
}

// Returns the message to show, or an empty string when the entries may be used; the address rules
// apply only when joining.
QString problemWith(const QString& name, const QString& address, bool joining) {
    if (name.isEmpty()) return "Please type your name.";
    // The program's toolkit would take a leading "-" for an option of its own.
    if (name.startsWith('-')) return "A name cannot start with \"-\".";
    if (!joining) return {};
    if (address.isEmpty()) return "Please type the host's address.";
    // For the same reason as the name, an address may not start with "-"; an address with a space
    // in it is refused too.
    if (address.startsWith('-') || address.contains(' ')) return "That is no address.";
    // A quivelo: link must parse as a single table, a list or a code; any other text passes this
    // check unexamined.
    if (address.startsWith("quivelo:", Qt::CaseInsensitive) && !invitation::read(address) &&
        !invitation::readList(address) && !invitation::readCode(address))
        return "That is no game link.";
    return {};
}

}  // namespace

bool routerForwardingWanted() {
    // No stored value, or any value but "false", counts as on.
    return platform::settingsFile().readString(kSection, kForwardKey, "true") != "false";
}

bool browserSeatWanted() {
    return platform::settingsFile().readString(kSection, kWebKey, "true") != "false";
}

QString joinableAddresses() {
    QStringList found;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) found << a.toString();
    // Only non-loopback IPv4 addresses are listed; when there are none, the loopback address is
    // given together with the reason.
    return found.isEmpty() ? "127.0.0.1 (this machine only: no network found)" : found.join('\n');
}

HostJoinDialog::HostJoinDialog(Role role, QWidget* parent) : QDialog(parent) {
    setObjectName("hostjoin");
    setWindowTitle("Play with Others");
    setFont(QFont("DejaVu Sans", 9));
    // The game's look: lime on black, thin green frames.
    setStyleSheet(
        "QDialog { background: black; }"
        "QLabel, QRadioButton, QCheckBox { color: rgb(0,255,0); }"
        "QLineEdit { background: black; color: rgb(0,255,0);"
        " border: 1px solid rgb(0,160,0); padding: 2px; }"
        "QLineEdit:disabled { color: rgb(0,110,0); border-color: rgb(0,80,0); }"
        "QPushButton { background: black; color: rgb(0,255,0);"
        " border: 1px solid rgb(0,160,0); padding: 4px 14px; }"
        "QPushButton:hover { color: white; }");

    const platform::IniFile settings = platform::settingsFile();
    hostChoice = new QRadioButton("Host a game on this computer", this);
    hostChoice->setObjectName("hostChoice");
    joinChoice = new QRadioButton("Join a game at a host's address", this);
    joinChoice->setObjectName("joinChoice");
    nameEdit = new QLineEdit(invitation::playerName(), this);
    nameEdit->setObjectName("nameEdit");
    nameEdit->setMaxLength(kMaxName);
    addressEdit = new QLineEdit(settings.readString(kSection, "Lasthost", ""), this);
    addressEdit->setObjectName("addressEdit");
    const QString listStyle =
        "QTreeWidget { background: black; color: rgb(0,255,0); border: 1px solid rgb(0,160,0); }"
        "QHeaderView, QHeaderView::section { background: black; color: rgb(0,200,0); border: 0; }";
    lanTables = new LanTableList(this);
    lanTables->setStyleSheet(listStyle);
    internetTables = new InternetTables(this);
    internetTables->tables->setStyleSheet(listStyle);
    lobbyHost = new LobbyHostBox(this);
    addressesLabel = new QLabel(this);
    addressesLabel->setObjectName("addressesLabel");
    addressesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The same list feeds the copyable links and the QR code's choice of link, so the two agree.
    const QStringList machineLinks = invitation::linksToThisMachine();
    links = new InvitationLinks(machineLinks, this);
    forwardCheck =
        new QCheckBox("Let friends on the internet join (ask the router to open port 7775)", this);
    forwardCheck->setObjectName("forwardCheck");
    forwardCheck->setChecked(routerForwardingWanted());
    internetLabel = new QLabel(this);
    internetLabel->setObjectName("internetLabel");
    internetLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    internetLabel->setWordWrap(true);
    internetCopy = new QPushButton("Copy", this);
    internetCopy->setObjectName("internetCopy");
    internetBrowserLabel = new QLabel(this);
    internetBrowserLabel->setObjectName("internetBrowserLabel");
    internetBrowserLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    internetBrowserCopy = new QPushButton("Copy", this);
    internetBrowserCopy->setObjectName("internetBrowserCopy");
    webCheck = new QCheckBox("Let friends join from a browser", this);
    webCheck->setObjectName("webCheck");
    webCheck->setChecked(browserSeatWanted());
    // This must be set before showQrCode runs, which draws nothing for an empty link.
    qrLink_ = phoneLink(machineLinks);
    qrLabel = new QLabel(this);
    qrLabel->setObjectName("qrLabel");
    qrCaption = new QLabel("Or a phone at the table\nscans this:", this);
    qrCaption->setObjectName("qrCaption");
    // This is called only here, so the QR code keeps the link and the screen scale of construction
    // time.
    showQrCode();
    problemLabel = new QLabel(this);
    problemLabel->setObjectName("problemLabel");
    problemLabel->setStyleSheet("color: rgb(255,80,80);");
    okButton = new QPushButton(this);
    okButton->setObjectName("okButton");
    okButton->setDefault(true);
    cancelButton = new QPushButton("Cancel", this);
    cancelButton->setObjectName("cancelButton");

    // Rows 7 to 12 of column 2 hold the QR code beside the hosting widgets; the lobby box and the
    // buttons span all three columns.
    auto* grid = new QGridLayout(this);
    grid->addWidget(hostChoice, 0, 0, 1, 2);
    grid->addWidget(joinChoice, 1, 0, 1, 2);
    grid->addWidget(new QLabel("Your name:", this), 2, 0);
    grid->addWidget(nameEdit, 2, 1);
    grid->addWidget(new QLabel("Host's address:", this), 3, 0);
    grid->addWidget(addressEdit, 3, 1);
    grid->addWidget(new QLabel("Games on the local network (double click to join):", this), 4, 0, 1,
                    2);
    grid->addWidget(lanTables, 5, 0, 1, 2);
    grid->addWidget(internetTables, 6, 0, 1, 2);
    grid->addWidget(addressesLabel, 7, 0, 1, 2);
    grid->addWidget(links, 8, 0, 1, 2);
    auto* internet = new QHBoxLayout;
    internet->addWidget(internetLabel, 1);
    internet->addWidget(internetCopy);
    grid->addLayout(internet, 9, 0, 1, 2);
    auto* internetBrowser = new QHBoxLayout;
    internetBrowser->addWidget(internetBrowserLabel, 1);
    internetBrowser->addWidget(internetBrowserCopy);
    grid->addLayout(internetBrowser, 10, 0, 1, 2);
    grid->addWidget(forwardCheck, 11, 0, 1, 2);
    grid->addWidget(webCheck, 12, 0, 1, 2);
    grid->addWidget(lobbyHost, 13, 0, 1, 3);
    grid->addWidget(problemLabel, 14, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 15, 0, 1, 3);
    auto* qr = new QVBoxLayout;
    qr->addWidget(qrCaption);
    qr->addWidget(qrLabel);
    qr->addStretch();
    grid->addLayout(qr, 7, 2, 6, 1);

    (role == Role::Host ? hostChoice : joinChoice)->setChecked(true);
    // Only hostChoice is watched: radio buttons that share a parent are exclusive, so its toggle
    // fires on every change of role.
    connect(hostChoice, &QRadioButton::toggled, this, &HostJoinDialog::showRole);
    connect(okButton, &QPushButton::clicked, this, &HostJoinDialog::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(lanTables, &LanTableList::chosen, this, &HostJoinDialog::joinFound);
    connect(internetTables, &InternetTables::chosen, this, &HostJoinDialog::joinFound);
    // This choice is only stored; unlike the browser choice, it changes nothing in the dialog.
    connect(forwardCheck, &QCheckBox::toggled, this,
            [](bool on) { rememberChoice(kForwardKey, on); });
    // The browser choice also governs the browser links, the browser row and the QR code, so the
    // role view is redrawn.
    connect(webCheck, &QCheckBox::toggled, this, [this](bool on) {
        rememberChoice(kWebKey, on);
        showRole();
    });
    // Without forwarding there is no link to copy, so the buttons do nothing.
    connect(internetCopy, &QPushButton::clicked, this, [this] {
        if (forward_) copyWithThanks(internetCopy, forward_->link());
    });
    connect(internetBrowserCopy, &QPushButton::clicked, this, [this] {
        if (forward_)
            copyWithThanks(internetBrowserCopy, invitation::browserLink(forward_->link()));
    });
    showRole();
}

// Null leaves the internet rows hidden. With forwarding, each report from the router redraws them.
void HostJoinDialog::showForwarding(const PortForward* forward, bool servesBrowsers) {
    forward_ = forward;
    servesBrowsers_ = servesBrowsers;
    if (forward_) connect(forward_, &PortForward::reported, this, &HostJoinDialog::showInternet);
    showRole();
}

void HostJoinDialog::showListing(LobbyListing* listing) {
    lobbyHost->showListing(listing);
}

void HostJoinDialog::showLobby(const InvitationLink& lobby) {
    internetTables->setLobby(lobby);
}

void HostJoinDialog::showInternet() {
    // Hosting while the router is still asking, for example, shows the asking text and keeps both
    // Copy buttons and the browser row hidden until a link arrives.
    const bool shown = hostChoice->isChecked() && forward_;
    internetLabel->setVisible(shown);
    internetCopy->setVisible(shown && !forward_->link().isEmpty());
    const bool browsers = shown && servesBrowsers_ && !forward_->link().isEmpty();
    internetBrowserLabel->setVisible(browsers);
    internetBrowserCopy->setVisible(browsers);
    if (browsers)
        internetBrowserLabel->setText("In a browser: " + invitation::browserLink(forward_->link()));
    // The browser row is settled before this return, so switching to joining hides it as well.
    if (!shown) return;
    if (!forward_->link().isEmpty())
        internetLabel->setText("Friends on the internet: " + forward_->link());
    else if (forward_->state() == PortForward::State::Asking)
        internetLabel->setText("Asking the router to open port 7775…");
    else
        internetLabel->setText(forward_->report());
}

void HostJoinDialog::showRole() {
    const bool hosting = hostChoice->isChecked();
    addressEdit->setEnabled(!hosting);
    addressesLabel->setText(hosting ? "Others join your game at:\n" + joinableAddresses()
                                    : QString());
    addressesLabel->setVisible(hosting);
    links->setVisible(hosting);
    links->showBrowserLinks(webCheck->isChecked());
    forwardCheck->setVisible(hosting);
    webCheck->setVisible(hosting);
    lobbyHost->setVisible(hosting);
    internetTables->setVisible(!hosting);
    // The QR code needs hosting, browser seats and a phone link; the link is empty when the
    // machine had no usable address as the dialog opened.
    const bool qr = hosting && webCheck->isChecked() && !qrLink_.isEmpty();
    qrLabel->setVisible(qr);
    qrCaption->setVisible(qr);
    showInternet();
    okButton->setText(hosting ? "Host" : "Join");
    // An earlier problem message does not outlive a change of role.
    problemLabel->clear();
}

void HostJoinDialog::showQrCode() {
    if (qrLink_.isEmpty()) return;
    // Whole device pixels a module, so every edge is sharp on a scaled screen too.
    const qreal ratio = devicePixelRatioF();
    QPixmap code =
        QPixmap::fromImage(qrCodeImage(qrLink_, qRound(kQrModulePx * qMax<qreal>(1, ratio))));
    code.setDevicePixelRatio(qMax<qreal>(1, ratio));
    qrLabel->setPixmap(code);
    qrLabel->setToolTip(qrLink_);
}

QStringList HostJoinDialog::arguments() const {
    const bool hosting = hostChoice->isChecked();
    QString address = addressEdit->text().trimmed();
    // The chosen table, unless the player typed over it, is tried at all its addresses.
    if (!foundAddresses_.isEmpty() && foundAddresses_.section(',', 0, 0) == address)
        address = foundAddresses_;
    return {nameEdit->text().trimmed(), hosting ? QStringLiteral("127.0.0.1") : address,
            hosting ? QStringLiteral("true") : QStringLiteral("false")};
}

void HostJoinDialog::joinFound(const QString& addresses) {
    // Switching to Join runs showRole through the toggle, which enables the address field before
    // it is filled.
    joinChoice->setChecked(true);
    // The field, and the next offer of it, show the row's own address.
    foundAddresses_ = addresses;
    addressEdit->setText(addresses.section(',', 0, 0));
    // This confirms at once, so a double click joins without pressing Join; a bad name stops it
    // and shows the problem.
    confirm();
}

void HostJoinDialog::confirm() {
    const QString name = nameEdit->text().trimmed();
    const QString address = addressEdit->text().trimmed();
    const bool joining = joinChoice->isChecked();
    // The result is always shown, so a valid retry clears an earlier message.
    const QString problem = problemWith(name, address, joining);
    problemLabel->setText(problem);
    if (!problem.isEmpty()) return;
    const platform::IniFile settings = platform::settingsFile();
    try {
        // The name is always stored. The host is stored only when joining, since hosting always
        // uses the loopback address.
        settings.writeString(kSection, "Playername", name);
        if (joining) settings.writeString(kSection, "Lasthost", address);
    } catch (const platform::EIniWrite& e) {
        // Only the next offer loses the typed values; the game goes on.
        std::fprintf(stderr, "quivelo: %s\n", e.what());
    }
    // Accepting emits the accepted signal, on which handover restarts the program with
    // arguments().
    accept();
}
