/*
 * Catches any exception that escapes an event's dispatch and writes it to standard error, prefixed
 * with the application's name, so a windowless program keeps running.
 */
#include "platform/coreapplication.h"

#include <cstdio>
#include <exception>

namespace platform {

namespace {

void report(const char* what) {
    std::fprintf(stderr, "%s: error: %s\n", qPrintable(QCoreApplication::applicationName()), what);
    // Flushed at once so the line appears even if the process ends soon after.
    std::fflush(stderr);
}

}  // namespace

CoreApplication::CoreApplication(int& argc, char** argv) : QCoreApplication(argc, argv) {}

bool CoreApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QCoreApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        report(e.what());
    } catch (...) {
        report("Unknown error");
    }
    return false;
}

}  // namespace platform
