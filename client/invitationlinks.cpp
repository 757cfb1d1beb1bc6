#include "client/invitationlinks.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

void copyWithThanks(QPushButton* button, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    // The button says it worked, then offers itself again.
    button->setText("Copied");
    QTimer::singleShot(InvitationLinks::kCopiedMs, button, [button] { button->setText("Copy"); });
}

InvitationLinks::InvitationLinks(const QStringList& links, QWidget* parent) : QWidget(parent) {
    setObjectName("invitationLinks");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("Or send them a link:", this), 0, 0, 1, 2);
    for (const QString& link : links) {
        auto* label = new QLabel(link, this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* copy = new QPushButton("Copy", this);
        copy->setToolTip("Copies " + link);
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(copy, row, 1);
        connect(copy, &QPushButton::clicked, this, [copy, link] { copyWithThanks(copy, link); });
        linkLabels << label;
        copyButtons << copy;
    }
}
