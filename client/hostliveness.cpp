/*
 * Sends the host an areyouthere question on each timer tick while this copy is logged in and
 * connected, and keeps the time since anything was last heard from the host. heard() restarts that
 * clock and drops any open warning box. answered() marks the host as one that answers, and only
 * then can a long silence open the box. In that box, Wait restarts the clock and Leave closes the
 * window.
 */
#include "client/hostliveness.h"

#include <QMessageBox>
#include <QPushButton>

#include "client/tchat.h"
#include "net/protocol.h"
#include "net/tsock.h"

HostLiveness::HostLiveness(Tchat& window) : w_(window) {
    asker_.setInterval(kAskMs);
    QObject::connect(&asker_, &QTimer::timeout, &w_, [this] { tick(); });
}

void HostLiveness::loggedIn() {
    // The hosting copy's own host cannot freeze without its window, and a solo game
    // keeps no timer running.
    if (w_.state().ishost || asker_.isActive()) return;
    silent_.start();
    asker_.start();
    tick();
}

HostLiveness::~HostLiveness() {
    delete box_;
}

void HostLiveness::setTimes(int askMs, int silenceMs) {
    asker_.setInterval(askMs);
    silenceMs_ = silenceMs;
}

void HostLiveness::heard() {
    silent_.restart();
    if (box_) box_->deleteLater();
}

void HostLiveness::answered() {
    answers_ = true;
}

void HostLiveness::tick() {
    const ClientState& st = w_.state();
    // Stopping the timer here lets a later loggedIn() start it again, since loggedIn() returns
    // early only while the timer is active.
    if (!st.loggedin || !w_.sock->Connected()) {
        asker_.stop();
        return;
    }
    w_.sock->Send(protocol::build(protocol::Msg::areyouthere, {st.myseat}));
    // box_ is a QPointer, so it reads null once a closed box has been deleted, which lets a new
    // box open after the next long silence.
    if (answers_ && !box_ && silent_.elapsed() >= silenceMs_) ask();
}

void HostLiveness::ask() {
    box_ =
        new QMessageBox(QMessageBox::Warning, w_.windowTitle(), kText, QMessageBox::NoButton, &w_);
    box_->setObjectName("hostSilentBox");
    box_->setInformativeText("Wait for it, or leave the game.");
    QPushButton* wait = box_->addButton("Wait", QMessageBox::RejectRole);
    box_->addButton("Leave", QMessageBox::DestructiveRole);
    box_->setDefaultButton(wait);
    box_->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box_, &QMessageBox::buttonClicked, &w_, [this, wait](QAbstractButton* b) {
        if (b == wait) {
            silent_.restart();  // asks again after another silence
        } else {
            w_.close();
        }
    });
    box_->open();
}
