/*
 * Starts a real TServer for each host test and gives the tests helpers around it. SetUp collects
 * the server's log lines and listens on a port the system picks. connect and join take a
 * TestClient through the login exchange. seedPick and fixDice make the game's randomness
 * repeatable, and loginMessage, lines and withoutKeys build or filter the raw messages the tests
 * compare.
 */
#include "tests/host/hostfixture.h"

#include "host/random.h"

void HostTest::SetUp() {
    server.onLog = [this](const QString& line) { log << line; };
    server.setComputerPlayInterval(20);
    // Port 0 lets the system choose a free port; listeningPort reads back which one it was.
    server.startListening(0);
    port = server.listeningPort();
}

QByteArray loginMessage(int seat, const QString& name, const QString& version) {
    // arg(version, name) fills %2 with the version and %3 with the name, giving
    // CMD_logininfo+seat+version+name.
    return QString("CMD_logininfo+%1+%2+%3").arg(seat).arg(version, name).toUtf8();
}

std::unique_ptr<TestClient> HostTest::connect(int* seat) {
    auto c = std::make_unique<TestClient>();
    EXPECT_TRUE(c->connectTo(port));
    QByteArray ask = c->waitFor("CMD_sendlogininfo+");
    EXPECT_FALSE(ask.isEmpty());
    // The offer reads CMD_sendlogininfo+N; that prefix is 18 characters, so mid(18) leaves N.
    if (seat) *seat = ask.mid(18).toInt();
    return c;
}

std::unique_ptr<TestClient> HostTest::join(const QString& name, const QString& version) {
    int seat = 0;
    auto c = connect(&seat);
    c->send(loginMessage(seat, name, version));
    EXPECT_FALSE(c->waitFor(QString("CMD_newplayerinfo+%1+").arg(seat).toUtf8()).isEmpty());
    c->takeNew(30);
    return c;
}

void HostTest::seedPick(int seat) {
    // Tries seeds from 1 upward until the first randomBelow(4)+1 equals seat, then sets that seed
    // again so the next draw repeats it.
    for (std::uint32_t s = 1;; ++s) {
        rng::setRandomSeed(s);
        if (rng::randomBelow(4) + 1 == seat) {
            rng::setRandomSeed(s);
            return;
        }
    }
}

void HostTest::fixDice(std::vector<int> dice) {
    server.setRoll([dice](rules::TurnState& turn) {
        for (int i = 0; i < rules::kDice; ++i)
            turn.dice[size_t(i)] = dice[size_t(i)];
    });
}

QList<QByteArray> withoutKeys(QList<QByteArray> messages) {
    messages.removeIf([](const QByteArray& m) { return m.startsWith("CMD_seatkey+"); });
    return messages;
}

QByteArray lines(const QByteArray& line, int count) {
    QByteArray all;
    for (int i = 0; i < count; ++i)
        all += line + char(0xFF);
    return all;
}
