/*
 * Lets a widget report an accessible name that is computed each time it is asked for.
 * setAccessibleText hangs an AccessibleText child, holding the role and the name function, on the
 * widget. Its first call also installs a factory that builds a DescribedWidget for any widget with
 * such a direct child. That interface answers Name from the function and every other text from
 * QAccessibleWidget. accessibleTextChanged recomputes the name and raises NameChanged only when it
 * differs from the last name it raised.
 */
#include "ui/accessibletext.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace ui {

namespace {

// Rides on the widget as a child, so it lives exactly as long as the widget.
class AccessibleText : public QObject {
    Q_OBJECT
  public:
    AccessibleText(QWidget* widget, QAccessible::Role role, std::function<QString()> name)
        : QObject(widget), role(role), name(std::move(name)) {}
    const QAccessible::Role role;
    const std::function<QString()> name;
    // Starts empty, so a name that first computes as empty raises no event.
    QString lastName;  // as last told
};

class DescribedWidget : public QAccessibleWidget {
  public:
    DescribedWidget(QWidget* widget, const AccessibleText& text)
        : QAccessibleWidget(widget, text.role), text_(text) {}
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? text_.name() : QAccessibleWidget::text(t);
    }

  private:
    // Refers to the widget's child object; both are owned by the widget and go with it.
    const AccessibleText& text_;
};

AccessibleText* textOf(QWidget* widget) {
    return widget->findChild<AccessibleText*>(QString(), Qt::FindDirectChildrenOnly);
}

// Returning nullptr lets Qt fall back to its other factories for every object not set up here,
// non-widgets included.
QAccessibleInterface* describedWidgets(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    AccessibleText* text = textOf(widget);
    return text ? new DescribedWidget(widget, *text) : nullptr;
}

}  // namespace

void accessibleTextChanged(QWidget* widget) {
    AccessibleText* text = textOf(widget);
    if (!text) return;
    QString now = text->name();
    if (now == text->lastName) return;
    text->lastName = std::move(now);
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void setAccessibleText(QWidget* widget, QAccessible::Role role, std::function<QString()> name) {
    // A function-local static runs its initialiser once, so the factory is installed on the first
    // call only; the comma expression installs it and yields true.
    static const bool installed = (QAccessible::installFactory(describedWidgets), true);
    (void)installed;
    // Owned by the widget through its QObject parent, so it needs no delete of its own.
    new AccessibleText(widget, role, std::move(name));
}

}  // namespace ui

#include "accessibletext.moc"
