/*
 * Builds a grid with one row per invitation link. Each row holds the link as selectable text with
 * a Copy button, and in columns two and three its browser link with its own Copy button. The label
 * and button pointers are kept in lists so that showBrowserLinks can hide or show the browser pair
 * in every row at once.
 */
#include "client/invitationlinks.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "client/invitation.h"

void copyWithThanks(QPushButton* button, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    // The button says it worked, then offers itself again.
    button->setText("Copied");
    // The timer uses the button as its context, so the reset is dropped if the button is destroyed
    // first; a second click within the interval starts another timer.
    QTimer::singleShot(InvitationLinks::kCopiedMs, button, [button] { button->setText("Copy"); });
}

namespace {

// A link as a selectable label and its Copy button, in `row` from `column` on.
std::pair<QLabel*, QPushButton*> addLink(QGridLayout* grid, int row, int column,
                                         const QString& link, QWidget* parent) {
    auto* label = new QLabel(link, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* copy = new QPushButton("Copy", parent);
    copy->setToolTip("Copies " + link);
    grid->addWidget(label, row, column);
    grid->addWidget(copy, row, column + 1);
    QObject::connect(copy, &QPushButton::clicked, parent,
                     [copy, link] { copyWithThanks(copy, link); });
    return {label, copy};
}

}  // namespace

InvitationLinks::InvitationLinks(const QStringList& links, QWidget* parent) : QWidget(parent) {
    setObjectName("invitationLinks");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel("Or send them a link:", this), 0, 0, 1, 4);
    grid->setColumnStretch(4, 1);  // the links keep to the left, each by its button
    for (const QString& link : links) {
        // The heading fills row 0, so rowCount is 1 for the first link and each link takes the
        // next free row.
        const int row = grid->rowCount();
        const auto [label, copy] = addLink(grid, row, 0, link, this);
        linkLabels << label;
        copyButtons << copy;
        const auto [browser, browserCopy] =
            addLink(grid, row, 2, invitation::browserLink(link), this);
        browserLabels << browser;
        browserCopyButtons << browserCopy;
    }
}

void InvitationLinks::showBrowserLinks(bool shown) {
    for (QLabel* label : browserLabels)
        label->setVisible(shown);
    for (QPushButton* copy : browserCopyButtons)
        copy->setVisible(shown);
}
