// What a screen reader hears from the real window: the game on the X server, the
// accessibility bus and its registry as a desktop runs them, and the test as the
// reader that asked to hear every change of an accessible name.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/e2e/program.h"
#include "tests/e2e/xdisplay.h"
#include "tests/support/eventloop.h"

using testsupport::waitUntil;

namespace {

constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";
constexpr const char* kRegistry = "/usr/libexec/at-spi2-registryd";

// Asks, as a screen reader does, for the name of each object that says its name
// changed (the event carries only the object).
class Reader : public QObject {
    Q_OBJECT
  public:
    explicit Reader(QDBusConnection bus) : bus_(bus) {}
    QStringList heard;
  public slots:
    void propertyChange(const QDBusMessage& m) {
        if (m.arguments().value(0).toString() != "accessible-name") return;
        QDBusMessage get = QDBusMessage::createMethodCall(m.service(), m.path(),
                                                          "org.freedesktop.DBus.Properties", "Get");
        get << QString("org.a11y.atspi.Accessible") << QString("Name");
        heard << QDBusReply<QDBusVariant>(bus_.call(get)).value().variant().toString();
    }

  private:
    QDBusConnection bus_;
};

// A private session bus: a D-Bus daemon of its own with the session bus's
// rules (everything allowed for this user).
QString startBus(QProcess& daemon, const QTemporaryDir& dir) {
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1",
                                 "--address=unix:path=" + dir.filePath("bus")});
    waitUntil([&] { return daemon.canReadLine(); });
    return QString::fromUtf8(daemon.readLine()).trimmed();
}

}  // namespace

TEST(ScreenReader, HearsTheTurnTheDiceAndTheScoreCardsChange) {
    if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    XDisplay x;
    if (!x.ready() || !QFile::exists(kLauncher) || !QFile::exists(kRegistry))
        GTEST_SKIP() << "needs Xvfb, xdotool, dbus-daemon and at-spi2-core";
    // A desktop session's bus, where the accessibility bus's launcher tells the game
    // where that bus is and that a reader is listening; the registry on it.
    QTemporaryDir dir;
    QProcess session, launcher, registry;
    const QString sessionAddress = startBus(session, dir);
    ASSERT_FALSE(sessionAddress.isEmpty()) << session.readAllStandardError().toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", sessionAddress);
    env.insert("XDG_RUNTIME_DIR", dir.path());  // where the launcher puts its bus
    launcher.setProcessEnvironment(env);
    // A process group of its own, so that the bus it starts ends with it.
    launcher.setChildProcessModifier([] { ::setsid(); });
    launcher.start(kLauncher, {"--launch-immediately"});
    const pid_t launcherGroup = pid_t(launcher.processId());
    ASSERT_GT(launcherGroup, 0);
    QDBusConnection sessionBus = QDBusConnection::connectToBus(sessionAddress, "session");
    QString address;
    ASSERT_TRUE(waitUntil([&] {
        address =
            QDBusReply<QString>(sessionBus.call(QDBusMessage::createMethodCall(
                                    "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress")))
                .value();
        return !address.isEmpty();
    }));
    env.insert("AT_SPI_BUS_ADDRESS", address);
    registry.setProcessEnvironment(env);
    registry.start(kRegistry, {"--use-gnome-session=false"});
    QDBusConnection bus = QDBusConnection::connectToBus(address, "a11y");
    ASSERT_TRUE(waitUntil(
        [&] { return bus.interface()->isServiceRegistered("org.a11y.atspi.Registry").value(); }));
    Reader reader(bus);
    bus.connect({}, {}, "org.a11y.atspi.Event.Object", "PropertyChange", &reader,
                SLOT(propertyChange(QDBusMessage)));
    QDBusMessage listen =
        QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                       "org.a11y.atspi.Registry", "RegisterEvent");
    listen << QString("object:property-change:accessible-name") << QStringList() << QString();
    ASSERT_NE(bus.call(listen).type(), QDBusMessage::ErrorMessage);

    Program quivelo("quivelo");
    quivelo.setEnvironment("QT_QPA_PLATFORM", "xcb");
    quivelo.setEnvironment("DISPLAY", x.name());
    quivelo.setEnvironment("DBUS_SESSION_BUS_ADDRESS", sessionAddress);
    quivelo.setEnvironment("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    quivelo.setEnvironment("QUIVELO_CHAT_LOG", "1");
    quivelo.start({});
    const QString window = x.window("Quivelo");
    ASSERT_FALSE(window.isEmpty()) << quivelo.errors().toStdString();
    x.focus(x.window("Download The Vant11 Lobby"));
    x.keys({"Escape"});  // the download window set aside
    auto log = [&] { return QString::fromUtf8(quivelo.errors()); };
    ASSERT_TRUE(waitUntil([&] { return log().contains("You are Connected."); }));
    ASSERT_TRUE(x.focus(window));
    x.keys({"alt+f", "Return"});  // File, Start Game
    ASSERT_TRUE(waitUntil([&] { return log().contains("You has started a game."); }))
        << log().toStdString();
    // Turns against Vuzi, played by keys, until the reader has heard a turn, a die
    // and a card with a mark on it.
    auto heard = [&](const char* pattern) {
        return !reader.heard.filter(QRegularExpression(pattern)).isEmpty();
    };
    const char* turn = "^(Your Turn\\.|Vuzi's turn\\.)$";
    const char* die = "^Die showing [1-6]";
    const char* card = "^(You|Vuzi), score \\d+; .*(1 mark|2 marks|closed)";
    waitUntil(
        [&] {
            // Seldom: the bridge passes each key to the registry and waits for it.
            x.xdotool({"key", "--window", window, "space", "a"});
            testsupport::spin(1500);
            return heard(turn) && heard(die) && heard(card);
        },
        60000);
    EXPECT_TRUE(heard(turn) && heard(die) && heard(card))
        << reader.heard.join("\n").toStdString() << log().toStdString();
    quivelo.stop();
    QDBusConnection::disconnectFromBus("a11y");
    QDBusConnection::disconnectFromBus("session");
    ::kill(-launcherGroup, SIGTERM);
    for (QProcess* p : {&registry, &launcher, &session}) {
        p->terminate();
        p->waitForFinished();
    }
}

#include "screenreader_test.moc"
