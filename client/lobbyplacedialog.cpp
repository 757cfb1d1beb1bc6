/*
 * Builds the lobby dialog from the place already kept, and saves on OK. confirm hands the edit's
 * text to lobbyplace::save, shows the returned problem under the edit, and closes the dialog only
 * when there is no problem. Cancel rejects without writing anything.
 */
#include "client/lobbyplacedialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/lobbyplace.h"

LobbyPlaceDialog::LobbyPlaceDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("lobbyPlace");
    setWindowTitle("Internet Lobby");
    const auto lobby = lobbyplace::current();
    auto* about = new QLabel(
        "An internet lobby lists tables for friends on the internet, and finds a table "
        "by its code.\nThe lobby's name or address, and \":PORT\" when it is not 7774 "
        "(empty for none):",
        this);
    // Opens on the kept lobby in its short form, or empty when none is kept or the kept text does
    // not parse.
    placeEdit = new QLineEdit(lobby ? lobbyplace::text(*lobby) : QString(), this);
    placeEdit->setObjectName("lobbyPlaceEdit");
    placeEdit->setMaxLength(int(InvitationLink::kMaxLength));
    placeEdit->setMinimumWidth(320);
    problemLabel = new QLabel(this);
    problemLabel->setObjectName("problemLabel");
    problemLabel->setWordWrap(true);
    problemLabel->setStyleSheet("color: rgb(200,0,0);");
    okButton = new QPushButton("OK", this);
    okButton->setObjectName("okButton");
    // OK is the default button, so Enter in the edit confirms.
    okButton->setDefault(true);
    cancelButton = new QPushButton("Cancel", this);
    cancelButton->setObjectName("cancelButton");

    auto* box = new QVBoxLayout(this);
    box->addWidget(about);
    box->addWidget(placeEdit);
    box->addWidget(problemLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    box->addLayout(buttons);
    // Grows with a problem's lines rather than squeezing them.
    box->setSizeConstraint(QLayout::SetFixedSize);
    connect(okButton, &QPushButton::clicked, this, &LobbyPlaceDialog::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void LobbyPlaceDialog::confirm() {
    const QString problem = lobbyplace::save(placeEdit->text());
    // An empty problem clears the label, so red text left by an earlier try goes when a later one
    // succeeds.
    problemLabel->setText(problem);
    if (problem.isEmpty()) accept();
}
