#pragma once

#include <QRect>

class QWidget;

// Where windows open: wholly on the screen they appear on, whatever the window
// manager would choose on its own.
namespace windowplacement {

// Frame rectangles for the two windows of a first start within a screen's free
// area: side by side, the pair in the middle, when both fit; else the main window in
// the middle and the download window in front of it.
struct FirstStart {
    QRect main;
    QRect download;
    bool sideBySide = false;
};
FirstStart firstStart(QSize mainFrame, QSize downloadFrame, const QRect& area);

// `frame` moved as little as puts it inside `area`; its top left stays inside when
// it is the larger.
QRect inside(QRect frame, const QRect& area);

// The main window alone, in the middle of its screen.
void placeMain(QWidget& main);
// The download window beside or in front of the main window; it takes the focus.
void placeDownload(QWidget& download, QWidget& main);
// Every other window, on its first showing, over the main window and on its screen.
void keepOnScreen(QWidget& window, const QWidget& main);

}  // namespace windowplacement
