#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

// A private X server (Xvfb) for tests that drive a real window the way a player
// does, with xdotool's pointer and keys.
class XDisplay {
  public:
    // A screen of this size; with `windowManager`, openbox frames and places the
    // windows as on a desktop.
    explicit XDisplay(QSize screen = {1280, 900}, bool windowManager = false);
    ~XDisplay();

    // False when Xvfb or xdotool is missing or the server did not come up.
    bool ready() const { return !name_.isEmpty(); }
    const QString& name() const { return name_; }  // ":N"

    // Runs xdotool with these arguments on this display; its output, trimmed.
    QString xdotool(const QStringList& arguments);
    // The first shown window whose title is exactly `title`, waiting for it to appear
    // (Qt also gives the title to a hidden window of its own).
    QString window(const QString& title, int ms = 10000);
    // Gives a window the keyboard, waiting until it has it; false if it never does.
    bool focus(const QString& window);
    // A left click at a point of a window, in the window's own coordinates.
    void click(const QString& window, int x, int y);
    void type(const QString& text);
    void keys(const QStringList& keys);
    // A window's client area in screen coordinates; empty when there is none.
    QRect geometry(const QString& window);

  private:
    void startWindowManager();

    QProcess server_, windowManager_;
    QString name_;
};
