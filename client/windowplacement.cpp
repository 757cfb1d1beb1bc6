#include "client/windowplacement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace windowplacement {
namespace {

// A window manager adds its frame only once a window is mapped; until then a
// title bar and a thin border are allowed for.
constexpr QMargins kFrameAllowance(4, 30, 4, 4);
constexpr int kGap = 8;

QMargins frameMargins(const QWidget& w) {
    const QRect frame = w.frameGeometry(), client = w.geometry();
    if (frame == client) return kFrameAllowance;
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

QSize frameSize(const QWidget& w) {
    const QMargins m = frameMargins(w);
    return w.size() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QRect centred(QSize size, const QRect& area) {
    QRect r(QPoint(), size);
    r.moveCenter(area.center());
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
            QRect r(QPoint(), frameSize(w));
            r.moveCenter(main_.isVisible() ? main_.frameGeometry().center() : area.center());
            w.move(inside(r, area).topLeft());
            deleteLater();
        }
        return false;
    }

  private:
    const QWidget& main_;
};

}  // namespace

QRect inside(QRect frame, const QRect& area) {
    frame.moveRight(std::min(frame.right(), area.right()));
    frame.moveBottom(std::min(frame.bottom(), area.bottom()));
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    return frame;
}

FirstStart firstStart(QSize mainFrame, QSize downloadFrame, const QRect& area) {
    FirstStart p;
    const int pairWidth = mainFrame.width() + kGap + downloadFrame.width();
    p.sideBySide = pairWidth <= area.width();
    if (!p.sideBySide) {
        p.main = centred(mainFrame, area);
        p.download = centred(downloadFrame, area);
        return p;
    }
    const QRect pair =
        centred({pairWidth, std::max(mainFrame.height(), downloadFrame.height())}, area);
    p.main = centred(mainFrame, pair.adjusted(0, 0, -(kGap + downloadFrame.width()), 0));
    p.download = centred(downloadFrame, pair.adjusted(mainFrame.width() + kGap, 0, 0, 0));
    return p;
}

void placeMain(QWidget& main) {
    main.move(centred(frameSize(main), areaOf(main)).topLeft());
}

void placeDownload(QWidget& download, QWidget& main) {
    const FirstStart p = firstStart(frameSize(main), frameSize(download), areaOf(main));
    main.move(p.main.topLeft());
    download.move(p.download.topLeft());
}

void keepOnScreen(QWidget& window, const QWidget& main) {
    window.installEventFilter(new FirstShow(window, main));
}

}  // namespace windowplacement
