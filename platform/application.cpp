/*
 * Catches any exception that escapes an event's dispatch, shows its text in the error box, and
 * lets the event loop carry on.
 */
#include "platform/application.h"

#include <exception>

#include "platform/messagebox.h"

namespace platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        errorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        errorBox(QStringLiteral("Unknown error"));
    }
    // False reports the event as not handled.
    return false;
}

}  // namespace platform
