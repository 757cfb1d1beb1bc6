/*
 * Offers the host dialog's lobby choices and shows the code and link of a listed table. The check
 * box and the Public choice write each change to the settings through lobbyplace. The two radio
 * buttons are enabled only while the box is ticked. Once showListing hands over a listing, each
 * reported signal from its announcer redraws the code line, which stays hidden until the announcer
 * has a code.
 */
#include "client/lobbyhostbox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "client/invitationlinks.h"
#include "client/lobbyplace.h"
#include "host/lobbylisting.h"

LobbyHostBox::LobbyHostBox(QWidget* parent) : QWidget(parent) {
    setObjectName("lobbyHostBox");
    const auto lobby = lobbyplace::current();
    listCheck = new QCheckBox("List this table in the internet lobby", this);
    listCheck->setObjectName("lobbyCheck");
    // Without a lobby the box is unticked and disabled, whatever the saved setting.
    listCheck->setChecked(lobby && lobbyplace::listingWanted());
    listCheck->setEnabled(lobby.has_value());
    publicChoice = new QRadioButton("Public", this);
    publicChoice->setObjectName("lobbyPublic");
    publicChoice->setToolTip("Anyone who looks at the lobby sees the table.");
    privateChoice = new QRadioButton("Private", this);
    privateChoice->setObjectName("lobbyPrivate");
    privateChoice->setToolTip("Only friends you give the table's code find it.");
    (lobbyplace::publicWanted() ? publicChoice : privateChoice)->setChecked(true);
    hint = new QLabel(lobby ? QString("at %1").arg(lobbyplace::text(*lobby))
                            : QString("(no internet lobby is set: Options → Internet Lobby…)"),
                      this);
    hint->setObjectName("lobbyHint");
    codeLabel = new QLabel(this);
    codeLabel->setObjectName("lobbyCode");
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeCopy = new QPushButton("Copy", this);
    codeCopy->setObjectName("lobbyCopy");
    codeCopy->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(listCheck, 0, 0);
    grid->addWidget(publicChoice, 0, 1);
    grid->addWidget(privateChoice, 0, 2);
    grid->addWidget(hint, 0, 3);
    grid->setColumnStretch(3, 1);
    grid->addWidget(codeLabel, 1, 0, 1, 4);
    grid->addWidget(codeCopy, 1, 4);

    auto showChoices = [this] {
        publicChoice->setEnabled(listCheck->isChecked());
        privateChoice->setEnabled(listCheck->isChecked());
    };
    showChoices();
    connect(listCheck, &QCheckBox::toggled, this, [showChoices](bool on) {
        lobbyplace::rememberListing(on);
        showChoices();
    });
    // Only Public's toggle is saved: because the buttons are exclusive, its on or off value
    // records the choice either way.
    connect(publicChoice, &QRadioButton::toggled, this,
            [](bool on) { lobbyplace::rememberPublic(on); });
    connect(codeCopy, &QPushButton::clicked, this, [this] {
        // listing_ is a QPointer, so Copy does nothing once the listing is gone.
        if (listing_) copyWithThanks(codeCopy, listing_->announcer().link());
    });
    showCode();
}

void LobbyHostBox::showListing(LobbyListing* listing) {
    listing_ = listing;
    if (listing_)
        connect(&listing_->announcer(), &LobbyAnnouncer::reported, this, &LobbyHostBox::showCode);
    // The code line is redrawn now, whether or not a listing was given, and again on every later
    // report.
    showCode();
}

void LobbyHostBox::showCode() {
    // known needs both a listing and a non-empty code, so the line stays hidden until the lobby
    // has answered.
    const bool known = listing_ && !listing_->announcer().code().isEmpty();
    codeLabel->setVisible(known);
    codeCopy->setVisible(known);
    if (known)
        codeLabel->setText(
            QString("Friends join with the code %1, or the link %2%3")
                .arg(listing_->announcer().code(), listing_->announcer().link(),
                     listing_->announcer().isRelayed() ? " (through the lobby's relay)" : ""));
}
