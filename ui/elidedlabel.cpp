/*
 * Paints the label's text cut with a trailing ellipsis to the contents width when the whole text
 * would not fit, and then answers tooltip events with the whole text; text() itself is never
 * shortened.
 */
#include "ui/elidedlabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace ui {

bool ElidedLabel::elided() const {
    // Measured against contentsRect, so the label's margins and frame count against the room the
    // text has.
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    if (!elided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect r = contentsRect();
    style()->drawItemText(&painter, r, int(alignment()), palette(), isEnabled(),
                          fontMetrics().elidedText(text(), Qt::ElideRight, r.width()),
                          foregroundRole());
}

bool ElidedLabel::event(QEvent* event) {
    // A tooltip set by the caller takes QLabel's normal path and is never replaced by the text.
    if (event->type() != QEvent::ToolTip || !toolTip().isEmpty()) return QLabel::event(event);
    if (elided())
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    else
        QToolTip::hideText();
    return true;
}

}  // namespace ui
