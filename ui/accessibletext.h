#pragma once

#include <QAccessible>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

// Gives a widget an accessible name worked out each time a screen reader asks, for
// a widget whose name is made of state that many places change (a score card's
// player, marks and score). Call it before anything asks for the widget's name.
void setAccessibleText(QWidget* widget, QAccessible::Role role, std::function<QString()> name);

// Tells screen readers when the name worked out now differs from the one worked out
// last; call it wherever the state behind the name may have changed.
void accessibleTextChanged(QWidget* widget);

}  // namespace ui
