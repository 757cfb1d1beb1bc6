/*
 * Runs the client's dice-and-darts board. It turns the host's announcements (game start, next
 * player, throw count, the roll and each placed die) into pictures, labels, sounds and accessible
 * names. It sends the player's requests for a start, a throw, an autoplace and a placement over
 * the socket. Per die it keeps clickable_ and faces_; per slot (dart-1)*4+(k-1), for dart 1..3 and
 * position k 1..4, it keeps occupied_ and slotFaces_. cleardarts resets these at each new turn and
 * roll. Each change reaches BoardKeys through diceChanged, and a die in position 4 completes a
 * dart and posts its score.
 */
#include "client/diceboard.h"

#include <QApplication>
#include <QLabel>
#include <utility>

#include "client/boardkeys.h"
#include "client/dicescatter.h"
#include "client/imagelists.h"
#include "client/scorecards.h"
#include "client/seating.h"
#include "client/sounds.h"
#include "client/tchat.h"
#include "client/turnmarks.h"
#include "client/windows.h"
#include "host/random.h"
#include "net/protocol.h"
#include "net/tsock.h"
#include "platform/messagebox.h"
#include "tally/ttallylist.h"
#include "ui/picturebox.h"

using protocol::Fields;
using protocol::Msg;

namespace {

// Where the dart picture sits on the dartboard for the numbers 1 to 20.
constexpr std::array<QPoint, 20> kNumberPlaces = {
    QPoint(130, 44),  QPoint(148, 150), QPoint(114, 166), QPoint(164, 66), QPoint(90, 44),
    QPoint(173, 109), QPoint(78, 156),  QPoint(54, 124),  QPoint(58, 68),  QPoint(172, 127),
    QPoint(49, 114),  QPoint(74, 53),   QPoint(171, 92),  QPoint(51, 91),  QPoint(164, 144),
    QPoint(62, 140),  QPoint(132, 162), QPoint(145, 62),  QPoint(94, 162), QPoint(113, 44)};
// The bull's place is also where throwndartPlace puts any value it cannot read.
constexpr QPoint kBullPlace(115, 107);
constexpr QPoint kDoubleBullPlace(110, 111);

// Both ends are included.
bool inRange(int v, int low, int high) {
    return v >= low && v <= high;
}

}  // namespace

DiceBoard::DiceBoard(Tchat& window) : w_(window) {
    for (int i = 1; i <= 12; ++i) {
        auto* die = w_.control<ui::PictureBox>("image_dice", i);
        die->onMouseDown = [this, i](Qt::MouseButton b) { image_dice1MouseDown(i, b); };
        die->setToolTip(
            "Click to place this die, or choose it with Left and Right and press Enter");
    }
    auto* throwButton = w_.control<ui::PictureBox>("button_throwdarts");
    throwButton->onClick = [this] { button_throwdartsClick(); };
    throwButton->setAccessibleName("Throw Darts");
    throwButton->setToolTip("Throw the darts (Space)");
    auto* autoButton = w_.control<ui::PictureBox>("button_autoplace");
    autoButton->onClick = [this] { button_autoplaceClick(); };
    autoButton->setAccessibleName("Autoplace");
    autoButton->setToolTip("Place the rest of the dice automatically (A)");
    // Made before cleardarts, which already calls keys_->diceChanged().
    keys_ = std::make_unique<BoardKeys>(w_, *this);
    cleardarts();
}

DiceBoard::~DiceBoard() = default;

// Only player seats 1..4 have a name label; watcher seats and 0 give an empty string.
QString DiceBoard::caption(int seat) const {
    return inRange(seat, 1, 4) ? w_.control<QLabel>("label_playername", seat)->text() : QString();
}

// The name on the turn seat's label is compared, not the seat number, so a player seen at another
// seat still gets his turn. A turnseat of 0 never counts as his turn.
bool DiceBoard::ownTurn() const {
    const ClientState& st = w_.state();
    return st.turnseat != 0 && caption(st.turnseat) == st.myname;
}

void DiceBoard::requestStart(const char* kind) {
    const ClientState& st = w_.state();
    if (!st.loggedin) {
        platform::messageBox("You are not connected");
        return;
    }
    // Remembered so startthegame can explain when the host answers with a normal game.
    askedTeam_ = QByteArray(kind) == "t";
    w_.sock->Send(protocol::build(Msg::startgameRequest, {st.myseat, QString(kind)}));
}

void DiceBoard::StartGame1Click() {
    requestStart("n");
}

void DiceBoard::StartTeamGame1Click() {
    requestStart("t");
}

// True only in a solo game this copy hosts, logged in at seat 1 with no game running, and with
// seats 2..4 empty except for "Vuzi" in seat 2.
bool DiceBoard::startsBySpace() const {
    const ClientState& st = w_.state();
    if (!st.solo || !st.ishost || !st.loggedin || st.myseat != 1 || st.gameon) return false;
    for (int seat = 2; seat <= 4; ++seat) {
        const QString name = caption(seat);
        if (name != "<Waiting>" && !(seat == 2 && name == "Vuzi")) return false;
    }
    return true;
}

void DiceBoard::showThrows() {
    w_.control<QLabel>("label_round")->setText(QString("Throws: %1").arg(throws_));
}

void DiceBoard::startthegame(const QByteArray& data) {
    Fields f(Msg::startgameAnnouncement, data);
    const int seat = f.number(0);
    throws_ = 0;
    // A second field of "t" marks a team game.
    w_.state().teamgame = f.raw(1) == "t";
    w_.state().gameover = false;
    w_.state().gameon = true;
    w_.turnMarks().startGame(w_.state().teamgame);
    showThrows();
    w_.control<QWidget>("panel_winner")->hide();
    w_.seating().clearall();
    // askedTeam_ is cleared by every start announcement, so a team request applies only to the
    // next start.
    w_.addlinetochat(
        caption(seat) + (f.raw(1) == "t" ? " has started a TEAM game." : " has started a game."),
        Tchat::systemColour());
    // The host starts a normal game when a team game lacks players; the one who
    // asked hears why.
    if (std::exchange(askedTeam_, false) && !w_.state().teamgame && seat == w_.state().myseat)
        w_.addlinetochat("A team game needs four players; this is a normal game.",
                         Tchat::systemColour());
    // From now on an empty second seat reads "Vuzi", which startsBySpace accepts when starting the
    // next solo game.
    auto* second = w_.control<QLabel>("label_playername", 2);
    if (second->text() == "<Waiting>") second->setText("Vuzi");
    w_.loadchecklist();
}

void DiceBoard::getnextplayer(const QByteArray& data) {
    const int seat = Fields(Msg::nextplayer, data).number(0);
    // An announcement for a watcher seat or a seat out of range is ignored.
    if (!inRange(seat, 1, 4)) return;
    cleardarts();  // a new turn starts with empty darts
    ClientState& st = w_.state();
    st.turnseat = seat;
    st.gameon = true;  // a newcomer learns of a running game here
    w_.turnMarks().showMover(seat);
    if (seat == st.myseat) {
        // Counts only this player's own turns.
        ++throws_;
        showThrows();
    }
    // Names, not seats, decide: a player whose turn the host plays still sees his turn.
    const bool mine = ownTurn();
    w_.control<QLabel>("label_turn")
        ->setText(mine ? QString("Your Turn.") : caption(seat) + "'s turn.");
    // The throw button shows only on one's own turn; autoplace stays hidden until the roll
    // arrives.
    w_.control<QWidget>("button_throwdarts")->setVisible(mine);
    w_.control<QWidget>("button_autoplace")->hide();
    // A player looking at another window learns that the game waits for him.
    if (mine && !w_.isActiveWindow()) {
        QApplication::alert(&w_);
        w_.sounds().playsounds("yourturn");
    }
}

void DiceBoard::throwcount(const QByteArray& data) {
    Fields f(Msg::throwcount, data);
    if (f.number(0) != w_.state().myseat) return;
    // Only this player's own count is taken, and a negative count shows as 0.
    throws_ = qMax(0, f.number(1));
    showThrows();
}

void DiceBoard::button_throwdartsClick() {
    cleardarts();
    w_.sock->Send(protocol::build(Msg::throwdarts, {w_.state().myseat}));
    // Throw is swapped for autoplace at once, before the roll arrives.
    w_.control<QWidget>("button_throwdarts")->hide();
    w_.control<QWidget>("button_autoplace")->show();
}

void DiceBoard::button_autoplaceClick() {
    const ClientState& st = w_.state();
    // Sent only on one's own turn while logged in; otherwise the click does nothing.
    if (st.turnseat == st.myseat && st.loggedin)
        w_.sock->Send(protocol::build(Msg::autoplace, {st.myseat}));
}

void DiceBoard::placeDie(int die) {
    const QWidget* panel = w_.control<QWidget>("panel_dicepanel");
    QWidget* picture = w_.control<QWidget>("image_dice", die);
    const DieSpot at =
        scatterDie(die, panel->width(), panel->height(), picture->width(), rng::randomBelow);
    picture->move(at.left, at.top);
}

void DiceBoard::loaddice(const QByteArray& data) {
    Fields f(Msg::thedart, data);
    cleardarts();
    w_.control<QWidget>("button_throwdarts")->hide();
    // The roll of the player's own turn: whoever asked for it (this window, or the
    // window he had before he came back), he may place the rest automatically.
    if (ownTurn()) w_.control<QWidget>("button_autoplace")->show();
    // All twelve dice are hidden first, so a roll with fewer fields leaves the extra dice hidden.
    for (int i = 1; i <= 12; ++i)
        w_.control<QWidget>("image_dice", i)->hide();
    const ImageList& faces = w_.imageLists().imagelist_dice;
    for (int i = 1; i <= 12 && i <= f.count(); ++i) {
        const int v = f.number(i - 1);
        auto* die = w_.control<ui::PictureBox>("image_dice", i);
        // A face outside 1..6 shows picture 0 of the list.
        die->setPicture(faces.at(inRange(v, 1, 6) ? v : 0));
        // Kept so a later placement can name the face of the die.
        faces_[size_t(i - 1)] = v;
        die->setAccessibleName(QString("Die showing %1").arg(v));
        placeDie(i);
        die->show();
        die->raise();
        clickable_[size_t(i - 1)] = true;
    }
    // Called once every die is clickable, so the keyboard choice lands on the leftmost die.
    keys_->diceChanged();
    w_.sounds().playsounds("dice1");
}

void DiceBoard::cleardarts() {
    clickable_.fill(false);
    occupied_.fill(false);
    slotFaces_.fill(0);
    // No die of an earlier turn stays on the board under totals of 0.
    for (int i = 1; i <= 12; ++i)
        w_.control<QWidget>("image_dice", i)->hide();
    for (int d = 1; d <= 3; ++d) {
        // Every dart total reads "0" again and its thrown dart is hidden.
        w_.control<QLabel>("label_dart", d)->setText("0");
        w_.control<QWidget>("image_throwndart", d)->hide();
        describeDart(d);
    }
    keys_->diceChanged();
}

void DiceBoard::describeDart(int dart) {
    const QString total = w_.control<QLabel>("label_dart", dart)->text();
    for (int k = 1; k <= 4; ++k) {
        // Dart 2, position 3 reads slot (2-1)*4 + 3-1 = 6. A face of 0 means the slot is empty.
        const int face = slotFaces_[size_t((dart - 1) * 4 + k - 1)];
        w_.control<QWidget>(QString("dart%1dice%2").arg(dart).arg(k))
            ->setAccessibleName(
                QString("Dart %1, die %2 of 4: ").arg(dart).arg(k) +
                (face ? QString("%1, dart total %2").arg(face).arg(total) : QString("empty")));
    }
}

void DiceBoard::image_dice1MouseDown(int die, Qt::MouseButton button) {
    if (!clickable(die)) return;
    const ClientState& st = w_.state();
    if (st.turnseat != st.myseat) return;
    int slot = 0;
    // The die always goes to the first free slot: slot 5 is sent as dart 5/4+1 = 2, position 5%4+1
    // = 2.
    while (slot < 12 && occupied_[size_t(slot)])
        ++slot;
    // Only the request is sent; the board changes when the host's placedice announcement arrives.
    if (slot < 12 && st.loggedin)
        w_.sock->Send(
            protocol::build(Msg::placediceRequest, {st.myseat, die, slot / 4 + 1, slot % 4 + 1}));
    // A middle click also asks the host to place the rest.
    if (button == Qt::MiddleButton) button_autoplaceClick();
}

QPoint DiceBoard::throwndartPlace(const QString& value) {
    if (value.compare("bull", Qt::CaseInsensitive) == 0) return kBullPlace;
    if (value.compare("dbull", Qt::CaseInsensitive) == 0) return kDoubleBullPlace;
    bool isNumber = false;
    const int v = value.toInt(&isNumber);
    // "bull" and "dbull" match in any case. A number from 1 to 20 picks its place; anything else
    // goes to the bull.
    return isNumber && inRange(v, 1, 20) ? kNumberPlaces[size_t(v - 1)] : kBullPlace;
}

void DiceBoard::placedice(const QByteArray& data) {
    Fields f(Msg::placediceAnnouncement, data);
    const int seat = f.number(0);
    const QString value = f.text(1);
    const int die = f.number(2), d = f.number(3), k = f.number(4);
    // An announcement with a die, dart or position out of range changes nothing.
    if (!inRange(die, 1, 12) || !inRange(d, 1, 3) || !inRange(k, 1, 4)) return;
    if (k == 4) w_.scorecards().postscore(seat, value);
    w_.control<QLabel>("label_dart", d)->setText(value);
    QWidget* picture = w_.control<QWidget>("image_dice", die);
    // The die's picture moves onto the slot's widget.
    picture->move(w_.control<QWidget>(QString("dart%1dice%2").arg(d).arg(k))->pos());
    clickable_[size_t(die - 1)] = false;
    occupied_[size_t((d - 1) * 4 + k - 1)] = true;
    const int face = faces_[size_t(die - 1)];
    slotFaces_[size_t((d - 1) * 4 + k - 1)] = face;
    picture->setAccessibleName(QString("Die showing %1, on dart %2").arg(face).arg(d));
    describeDart(d);
    keys_->diceChanged();
    // Only the fourth die completes a dart, and only then are its sound and thrown-dart picture
    // used.
    if (k != 4) return;

    auto* thrown = w_.control<QWidget>("image_throwndart", d);
    if (value.compare("bull", Qt::CaseInsensitive) == 0) {
        w_.sounds().playsounds("bull");
    } else if (value.compare("dbull", Qt::CaseInsensitive) == 0) {
        w_.sounds().playsounds("dbull");
        Ttallylist* tally = w_.windows().tallylist;
        // The double bull reaches the tally list only for this player's own seat, and only while
        // that list has current players.
        if (seat == w_.state().myseat && tally && tally->hasCurrentPlayers()) tally->addit(3, 0);
    } else {
        const int v = protocol::toNumber(f.raw(1));
        // A value below 15 plays the miss sound, 15..20 plays its own sound, and anything above 20
        // plays none.
        if (v < 15)
            w_.sounds().playsounds("miss");
        else if (v <= 20)
            w_.sounds().playsounds(QString("wav%1").arg(v));
    }
    thrown->move(throwndartPlace(value));
    thrown->show();
    thrown->raise();
}
