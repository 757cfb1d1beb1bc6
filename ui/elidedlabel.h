#pragma once

#include <QLabel>

namespace ui {

// A one-line label that ends in "…" when its text is wider than the label, and then
// shows the whole text as its tooltip. text() stays whole: the game reads names back
// from its labels.
class ElidedLabel : public QLabel {
  public:
    using QLabel::QLabel;
    bool elided() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

}  // namespace ui
