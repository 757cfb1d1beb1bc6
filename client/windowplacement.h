#pragma once

class QWidget;

// Where windows open: wholly on the screen they appear on, whatever the window
// manager would choose on its own.
namespace windowplacement {

// The main window alone, in the middle of its screen.
void placeMain(QWidget& main);
// The first start's download window and the main window: side by side, the pair in
// the middle, when both fit; else the download window in front, both in the middle.
void placeDownload(QWidget& download, QWidget& main);
// Every other window, on its first showing, over the main window and on its screen.
void keepOnScreen(QWidget& window, const QWidget& main);

}  // namespace windowplacement
