#pragma once

#include <QCoreApplication>

namespace platform {

// The application object of the programs without a window (the host, the bot). An
// error that escapes any event handler goes to standard error and the event loop
// goes on with the next event. It needs no desktop library.
class CoreApplication : public QCoreApplication {
  public:
    CoreApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace platform
