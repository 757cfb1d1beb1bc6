#include "client/windowplacement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace windowplacement {
namespace {

// A window manager adds its frame only once a window is mapped; until then a
// title bar and a thin border are allowed for.
constexpr QMargins kFrameAllowance(4, 30, 4, 4);
constexpr int kGap = 8;

QSize frameSize(const QWidget& w) {
    const QRect frame = w.frameGeometry();
    return frame == w.geometry() ? w.size().grownBy(kFrameAllowance) : frame.size();
}

// `frame` moved as little as puts it inside `area`, its top left first.
QRect inside(QRect frame, const QRect& area) {
    frame.moveRight(std::min(frame.right(), area.right()));
    frame.moveBottom(std::min(frame.bottom(), area.bottom()));
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    return frame;
}

QRect centred(QSize size, QPoint centre, const QRect& area) {
    QRect r(QPoint(), size);
    r.moveCenter(centre);
    return inside(r, area);
}

QRect areaOf(const QWidget& w) {
    const QScreen* screen = w.screen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Places a window on its first showing, before the window manager maps it.
class FirstShow : public QObject {
  public:
    FirstShow(QWidget& window, const QWidget& main) : QObject(&window), main_(main) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto& w = static_cast<QWidget&>(*watched);
            const QRect area = areaOf(main_);
            const QPoint over = main_.isVisible() ? main_.frameGeometry().center() : area.center();
            w.move(centred(frameSize(w), over, area).topLeft());
            deleteLater();
        }
        return false;
    }

  private:
    const QWidget& main_;
};

}  // namespace

void placeMain(QWidget& main) {
    const QRect area = areaOf(main);
    main.move(centred(frameSize(main), area.center(), area).topLeft());
}

void placeDownload(QWidget& download, QWidget& main) {
    const QRect area = areaOf(main);
    const QSize left = frameSize(main), right = frameSize(download);
    const int pairWidth = left.width() + kGap + right.width();
    if (pairWidth > area.width()) {
        main.move(centred(left, area.center(), area).topLeft());
        download.move(centred(right, area.center(), area).topLeft());
        return;
    }
    const int x = area.left() + (area.width() - pairWidth) / 2;
    const int y = area.center().y();
    main.move(centred(left, {x + left.width() / 2, y}, area).topLeft());
    download.move(centred(right, {x + pairWidth - right.width() / 2, y}, area).topLeft());
}

void keepOnScreen(QWidget& window, const QWidget& main) {
    window.installEventFilter(new FirstShow(window, main));
}

}  // namespace windowplacement
