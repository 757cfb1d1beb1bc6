// The desktop program: one copy per user; the window takes its role (solo, host or
// join) from the command line when it is first shown.
#include <exception>
#include <memory>

#include <QTimer>

#include "app/commandline.h"
#include "client/invitation.h"
#include "client/tchat.h"
#include "client/windowplacement.h"
#include "client/windowset.h"
#include "platform/application.h"
#include "platform/messagebox.h"
#include "platform/singleinstance.h"
#include "platform/termination.h"

namespace {

constexpr const char* kUsage =
    "usage: quivelo                           a solo game against Vuzi\n"
    "       quivelo NAME ADDRESS true         hosts a game as NAME on this computer\n"
    "       quivelo NAME ADDRESS false        joins the game at ADDRESS as NAME\n"
    "       quivelo quivelo://ADDRESS[:PORT]  joins the table an invitation link names\n"
    "       quivelo quivelo://LOBBY[:PORT]/CODE\n"
    "                                         joins the table that lobby knows by CODE\n"
    "       quivelo quivelo://LOBBY[:PORT]/   shows the tables of that internet lobby\n"
    "options: --help, --version, and the windowing options of Qt (-platform, -style, ...)\n";

// Qt's own options, which the application object takes for itself.
const QStringList kQtOptions = {"platform",
                                "platformpluginpath",
                                "platformtheme",
                                "plugin",
                                "qwindowgeometry",
                                "qwindowtitle",
                                "qwindowicon",
                                "reverse",
                                "session",
                                "style",
                                "stylesheet",
                                "widgetcount",
                                "display",
                                "geometry",
                                "title",
                                "name",
                                "visual",
                                "ncols",
                                "cmap",
                                "nograb",
                                "dograb",
                                "sync",
                                "qmljsdebugger"};

}  // namespace

int main(int argc, char** argv) {
    // Before the application object: these work where no display is.
    if (const auto end = commandline::check("quivelo", kUsage, argc, argv, kQtOptions)) return *end;
    platform::Application app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    // A second copy brings the first one forward; an invitation link, its only
    // argument, goes along for the first copy to offer. It reads nothing else.
    QString link;
    if (arguments.size() == 1) link = invitation::linkText(arguments[0]);
    platform::SingleInstance instance;
    if (instance.CheckPrevInstance("tnav11", true, link)) return 0;

    app.setApplicationName("Quivelo");
    app.setQuitOnLastWindowClosed(false);

    // A window that cannot be created ends the program, but never without a word.
    std::unique_ptr<WindowSet> windows;
    try {
        windows = std::make_unique<WindowSet>(arguments);
    } catch (const std::exception& e) {
        platform::errorBox(QString::fromUtf8(e.what()));
        return 1;
    }
    Tchat* chat = windows->windows.chat;
    instance.setOnRestore([chat] {
        if (chat->isMinimized()) chat->showNormal();
        chat->raise();
        chat->activateWindow();
    });
    // The question waits for the player, so it is asked outside the socket's event.
    instance.setOnOpen([chat](const QString& text) {
        QTimer::singleShot(0, chat, [chat, text] { invitation::offerJoin(*chat, text); });
    });
    // The window can close before the event loop runs (a box shown while it first
    // shows, and the program asked to end meanwhile); then there is no loop to quit.
    bool ended = false;
    QObject::connect(chat, &Tchat::closed, &app, [&ended] {
        ended = true;
        QCoreApplication::quit();
    });
    // Asked to end (a desktop session logging out): end as the Exit item does, so
    // the tally of this session is saved; an open box closes too.
    platform::onTerminationSignal([](int) { QApplication::closeAllWindows(); });
    windowplacement::placeMain(*chat);
    chat->show();
    return ended ? 0 : app.exec();
}
