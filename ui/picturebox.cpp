/*
 * Paints a pixmap unscaled at the widget's top left, with an optional green frame. It turns mouse
 * events into two callbacks: onMouseDown for every press, with its button, and onClick for a left
 * press that is also released inside the widget.
 */
#include "ui/picturebox.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void PictureBox::clearPicture() {
    picture_ = QPixmap();
    update();
}

void PictureBox::setFramed(bool framed) {
    // No repaint when the frame is already as asked.
    if (framed == framed_) return;
    framed_ = framed;
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!picture_.isNull()) p.drawPixmap(0, 0, picture_);
    if (!framed_) return;
    p.setPen(QPen(QColor(0, 255, 0), 2));
    // A 2-pixel pen centred on a rectangle moved in by 1 on each side keeps the whole frame inside
    // the widget.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) leftPressed_ = true;
    // Called for every button, before the base class sees the event.
    if (onMouseDown) onMouseDown(event->button());
    QWidget::mousePressEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    // Like a button: the click counts only if released over the picture.
    const bool click =
        event->button() == Qt::LeftButton && leftPressed_ && rect().contains(event->pos());
    // Cleared on every left release, inside or outside, so a later release can never complete an
    // old press.
    if (event->button() == Qt::LeftButton) leftPressed_ = false;
    if (click && onClick) onClick();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace ui
