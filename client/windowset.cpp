/*
 * Creates every window of the program, owns each through a unique_ptr, and records each in the
 * shared Windows table that the windows use to reach each other. The main window is built first,
 * while the table is still being filled, so connectWindows runs only at the end, once every
 * pointer is set. The destructor then removes them in a fixed order.
 */
#include "client/windowset.h"

#include "chat/tphrases.h"
#include "client/tchat.h"
#include "client/tspylist.h"
#include "client/windowplacement.h"
#include "download/tdownload.h"
#include "host/tserver.h"
#include "tally/ttallylist.h"
#include "ui/tabout.h"
#include "ui/thelp.h"

WindowSet::WindowSet(const QStringList& arguments) {
    chat_ = std::make_unique<Tchat>(windows, arguments);
    about_ = std::make_unique<Tabout>();
    windows.about = about_.get();
    help_ = std::make_unique<Thelp>();
    windows.help = help_.get();
    server_ = std::make_unique<TServer>();
    windows.server = server_.get();
    tallylist_ = std::make_unique<Ttallylist>();
    windows.tallylist = tallylist_.get();
    spylist_ = std::make_unique<Tspylist>();
    windows.spylist = spylist_.get();
    phrases_ = std::make_unique<Tphrases>();
    windows.phrases = phrases_.get();
    download_ = std::make_unique<Tdownload>();
    windows.download = download_.get();
    // The download window is not handed to keepOnScreen.
    for (QWidget* w : std::initializer_list<QWidget*>{about_.get(), help_.get(), tallylist_.get(),
                                                      spylist_.get(), phrases_.get()})
        windowplacement::keepOnScreen(*w, *chat_);
    chat_->connectWindows();
}

WindowSet::~WindowSet() {
    // The main window's connection goes before the host it may be connected to.
    download_.reset();
    phrases_.reset();
    spylist_.reset();
    tallylist_.reset();
    chat_.reset();
    server_.reset();
    help_.reset();
    about_.reset();
}
