/*
 * Lets the dice board be played from the keyboard. One event filter serves both the board and the
 * chat input. The chosen die lives in chosen_, and choose frames it only while the board has the
 * focus. placeable lists the dice the player may place now, in reading order. step moves through
 * that list and wraps around at both ends. diceChanged, which DiceBoard calls from its roll, clear
 * and placement handlers, carries the choice over to the new list, and order_ keeps the list the
 * player last saw.
 */
#include "client/boardkeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "client/diceboard.h"
#include "client/dicescatter.h"
#include "client/tchat.h"
#include "ui/picturebox.h"

BoardKeys::BoardKeys(Tchat& window, DiceBoard& board)
    : w_(window), dice_(board), board_(window.control<QWidget>("panel_diceboard")) {
    // Clicking anywhere on the board, or Tab from the chat, gives it the keys.
    board_->setFocusPolicy(Qt::StrongFocus);
    board_->installEventFilter(this);
    w_.mychat->installEventFilter(this);
    board_->setFocus();
}

bool BoardKeys::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == board_ && (type == QEvent::FocusIn || type == QEvent::FocusOut))
        choose(chosen_);  // the frame shows only while the keys go to the board
    if (type != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift and the keypad flag are ignored, so Shift+A and the keypad Enter still count. Control,
    // Alt or Meta leaves the key to the widget.
    const auto mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier) return false;
    // In the chat only Escape is taken; every other key reaches the input.
    if (watched == w_.mychat) {
        if (key->key() != Qt::Key_Escape) return false;
        board_->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return watched == board_ && boardKey(key->key());
}

bool BoardKeys::boardKey(int key) {
    // isHidden reads the button's own flag, not whether its parent is shown.
    auto shown = [this](const char* name) { return !w_.control<QWidget>(name)->isHidden(); };
    switch (key) {
        case Qt::Key_Space:
            if (shown("button_throwdarts"))
                dice_.button_throwdartsClick();
            else if (dice_.startsBySpace())
                dice_.StartGame1Click();
            // Each of these keys is used up even when it does nothing, so none of them reaches the
            // board widget.
            return true;
        case Qt::Key_A:
            if (shown("button_autoplace")) dice_.button_autoplaceClick();
            return true;
        case Qt::Key_Left:
            step(-1);
            return true;
        case Qt::Key_Right:
            step(1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A chosen_ of 0 means no die is chosen.
            if (chosen_ != 0) dice_.image_dice1MouseDown(chosen_, Qt::LeftButton);
            return true;
        default:
            return false;
    }
}

std::vector<int> BoardKeys::placeable() const {
    std::vector<int> dice;
    const ClientState& st = w_.state();
    // A turnseat of 0, before the first turn, gives an empty list.
    if (st.turnseat == 0 || st.turnseat != st.myseat) return dice;
    for (int die = 1; die <= 12; ++die)
        if (dice_.clickable(die)) dice.push_back(die);
    // Reading order: the top row left to right, then the next row.
    auto place = [this](int die) {
        // Pairs compare the row first and then the x position.
        return std::pair(scatterRow(die), w_.control<QWidget>("image_dice", die)->x());
    };
    std::sort(dice.begin(), dice.end(), [&](int a, int b) { return place(a) < place(b); });
    return dice;
}

void BoardKeys::step(int by) {
    const std::vector<int> dice = placeable();
    if (dice.empty()) return;
    const auto at = std::find(dice.begin(), dice.end(), chosen_);
    const int n = int(dice.size());
    // With dice {3,7,9}, Right from 9 gives (2+1+3)%3 = 0, so 3, and Left from 3 gives 9. With no
    // valid choice, Right takes the first die and Left the last.
    const int i = at == dice.end() ? (by > 0 ? 0 : n - 1) : (int(at - dice.begin()) + by + n) % n;
    order_ = dice;
    choose(dice[size_t(i)]);
}

void BoardKeys::diceChanged() {
    const std::vector<int> dice = placeable();
    auto stillPlaceable = [&](int d) {
        return std::find(dice.begin(), dice.end(), d) != dice.end();
    };
    // The chosen die while it can be placed, else the next one after it in the order
    // the player saw, else the one before it; on a new roll, the leftmost.
    const auto was = std::find(order_.begin(), order_.end(), chosen_);
    // The search starts at the chosen die itself, so it stays chosen while still placeable. With
    // order_ {2,5,8}, placing 5 moves the choice to 8; if 8 is gone too, the reverse search from 5
    // finds 2.
    const auto later = std::find_if(was, order_.end(), stillPlaceable);
    const auto earlier =
        std::find_if(std::make_reverse_iterator(was), order_.rend(), stillPlaceable);
    const int next = later != order_.end()      ? *later
                     : earlier != order_.rend() ? *earlier
                     : dice.empty()             ? 0
                                                : dice.front();
    // Before a roll cleardarts leaves order_ empty, so both searches fail and the new roll starts
    // on dice.front().
    order_ = dice;
    choose(next);
}

void BoardKeys::choose(int die) {
    chosen_ = die;
    const bool show = board_->hasFocus();
    // All twelve dice are redrawn, so the previous frame disappears.
    for (int d = 1; d <= 12; ++d)
        w_.control<ui::PictureBox>("image_dice", d)->setFramed(show && d == chosen_);
}
