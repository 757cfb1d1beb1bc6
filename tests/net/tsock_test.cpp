/*
 * Tests TSock, a non-blocking socket wrapper, over real loopback connections. The peers are a
 * Listener from sockpair, a QTcpServer or a raw platform socket. Each test starts an operation,
 * then drives the Qt event loop with waitUntil or spin until a callback, a buffer or an InfoLog
 * text shows the result. InfoLog records the socket's info reports in order, so tests can check
 * both which reports were made and their order. Covered are connecting, sending before the
 * connection is made, reading, closing by either side, listening, name lookups, ESockException
 * messages, the output limit and idle notifiers.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>

#include "net/tsock.h"
#include "platform/socketcalls.h"
#include "platform/socketnotifier.h"
#include "tests/net/sockpair.h"
#include "tests/support/eventloop.h"

using testsupport::spin;
using testsupport::waitUntil;

// Attaches the log before Open so the port and host lookup reports made during Open are captured.
// Open only starts the connect, so callers must still wait for Connected().
std::unique_ptr<TSock> connectTo(const QString& port, InfoLog* log) {
    auto s = std::make_unique<TSock>();
    if (log) log->attach(s.get());
    s->setHostName("127.0.0.1");
    s->setPortName(port);
    s->Open();
    return s;
}

TEST(TSock, ConnectsSendsBufferedBytesAndReadsThemBack) {
    Listener server;
    InfoLog log;
    int connects = 0;
    auto client = std::make_unique<TSock>();
    log.attach(client.get());
    client->OnConnect = [&](TSock*) { ++connects; };
    client->setHostName("127.0.0.1");
    client->setPortName(server.port());
    EXPECT_FALSE(client->Open());  // non-blocking: completion comes later
    EXPECT_TRUE(client->hasHandle());
    // Given before the connection is made: kept and sent on the first write chance.
    EXPECT_TRUE(client->Send("early\xFF"));
    EXPECT_FALSE(client->Open()) << "a second Open changes nothing";

    // The trailing 0xFF byte checks that bytes outside the ASCII range pass through the buffer and
    // the socket unchanged.
    ASSERT_TRUE(waitUntil([&] { return server.received == "early\xFF"; }));
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(client->Connected());
    EXPECT_EQ(log.count("Non-Blocking Socket Connected"), 1);
    // Open looks up the port before the host, so these are the first two reports.
    EXPECT_EQ(log.texts.first(), "Lookup Of Port " + server.port());
    EXPECT_EQ(log.texts[1], "Lookup Of Host 127.0.0.1");

    ASSERT_EQ(server.accepted.size(), 1u);
    TSock* peer = server.accepted[0];
    EXPECT_TRUE(peer->Connected());
    EXPECT_EQ(peer->HostName(), "127.0.0.1");
    // The accepted socket reports the loopback host but "0" as its port name, not the client's
    // port.
    EXPECT_EQ(peer->PortName(), "0");

    int lastCount = -1;
    // The handler is installed only after connecting; count is what arrived for this read, and
    // Receive then takes the whole buffer.
    client->OnRead = [&](TSock*, int count) { lastCount = count; };
    peer->Send("reply");
    ASSERT_TRUE(waitUntil([&] { return lastCount == 5; }));
    EXPECT_EQ(client->Receive(), "reply");
    EXPECT_EQ(client->Receive(), "") << "Receive empties the buffer";
}

TEST(TSock, AcceptedSocketReportsItsSettingsThroughTheInheritedHandler) {
    QStringList acceptedTexts;  // outlives the listener, whose sockets report as they close
    Listener server;
    // The listener's own reports are filtered out, so only reports from accepted sockets, which
    // reach this handler through the listener, are kept.
    server.sock->OnInfo = [&](TSock* s, TSocketInfo, const QString& t) {
        if (s != server.sock.get()) acceptedTexts << t;
    };
    auto client = connectTo(server.port());
    ASSERT_TRUE(waitUntil([&] { return !server.accepted.empty(); }));
    // Both setters are tried on the already connected accepted socket, port first, and each only
    // reports.
    EXPECT_EQ(acceptedTexts, QStringList({"Setting PortName While Connected Has No Effect",
                                          "Setting HostName While Connected Has No Effect"}));
}

TEST(TSock, LargeTransferArrivesWholeOverSeveralReads) {
    Listener server;
    auto client = connectTo(server.port());
    QByteArray big(300000, 'x');
    // A repeating alphabet, rather than a constant byte, makes a lost or reordered chunk show up
    // in the content and not only in the size.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    ASSERT_TRUE(waitUntil([&] { return client->Connected(); }));
    client->Send(big);
    ASSERT_TRUE(waitUntil([&] { return server.received.size() == big.size(); }, 10000));
    EXPECT_EQ(server.received, big);
    // Once the peer has everything, nothing may remain queued on the client.
    EXPECT_EQ(client->pendingOutput(), 0);
}

TEST(TSock, PeerCloseCallsDisconnectThenReportsClosed) {
    Listener server;
    InfoLog log;
    auto client = connectTo(server.port(), &log);
    int disconnects = 0;
    client->OnDisconnect = [&](TSock*) { ++disconnects; };
    ASSERT_TRUE(waitUntil([&] { return !server.accepted.empty() && client->Connected(); }));
    server.accepted[0]->Close();
    // OnDisconnect runs before the "Socket Closed" report, so the counter is already 1 when the
    // report appears.
    ASSERT_TRUE(waitUntil([&] { return log.count("Socket Closed") == 1; }));
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(client->hasHandle());
    EXPECT_FALSE(client->Connected());
}

TEST(TSock, DisconnectHandlerThatClosesGivesTwoClosedReports) {
    Listener server;
    InfoLog log;
    auto client = connectTo(server.port(), &log);
    // Closing inside the disconnect handler re-enters Close; the test expects exactly two reports,
    // and the spin on the next lines gives a third one time to appear.
    client->OnDisconnect = [](TSock* s) { s->Close(); };
    ASSERT_TRUE(waitUntil([&] { return !server.accepted.empty() && client->Connected(); }));
    server.accepted[0]->Close();
    ASSERT_TRUE(waitUntil([&] { return log.count("Socket Closed") == 2; }));
    spin(50);
    EXPECT_EQ(log.count("Socket Closed"), 2);
}

TEST(TSock, DestroyingAConnectedSocketClosesIt) {
    InfoLog peerLog;
    Listener server;
    auto client = connectTo(server.port());
    ASSERT_TRUE(waitUntil([&] { return !server.accepted.empty() && client->Connected(); }));
    peerLog.attach(server.accepted[0]);
    InfoLog own;
    own.attach(client.get());
    // The client's own report is checked right after reset with no wait, so destruction closes and
    // reports synchronously; the peer only learns of it later through the event loop.
    client.reset();
    EXPECT_EQ(own.count("Socket Closed"), 1);
    ASSERT_TRUE(waitUntil([&] { return peerLog.count("Socket Closed") == 1; }));
}

TEST(TSock, RefusedConnectionIsReportedAsErrorAndKeepsTheHandle) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString port = QString::number(probe.serverPort());
    // Listening on port 0 and then closing yields a port that was just free and now has no
    // listener.
    probe.close();  // nothing listens there now
    InfoLog log;
    int connects = 0;
    auto client = std::make_unique<TSock>();
    log.attach(client.get());
    client->OnConnect = [&](TSock*) { ++connects; };
    client->setHostName("127.0.0.1");
    client->setPortName(port);
    client->Open();
    ASSERT_TRUE(waitUntil([&] { return log.texts.contains("Error #10061 (WSAECONNREFUSED)"); }));
    // The spin leaves time for a late OnConnect that must not come.
    spin(50);
    EXPECT_EQ(connects, 0);
    EXPECT_FALSE(client->Connected());
    EXPECT_TRUE(client->hasHandle());
    EXPECT_FALSE(client->Open()) << "a later Open does nothing";
}

TEST(TSock, ListeningReportsAndErrors) {
    InfoLog log;
    TSock listener;
    log.attach(&listener);
    listener.setPortName("0");
    listener.setListen(true);
    // The second call only reports "Listening Already Running".
    listener.setListen(true);
    EXPECT_TRUE(listener.Listen());
    EXPECT_THROW(listener.Send("x"), ESockException);
    EXPECT_THROW(listener.Receive(), ESockException);
    // Stopping closes the handle first, so "Socket Closed" comes before "Listening Stopped".
    listener.setListen(false);
    EXPECT_FALSE(listener.Listen());
    QStringList listenTexts;
    for (const QString& t : log.texts)
        if (!t.startsWith("Lookup")) listenTexts << t;
    EXPECT_EQ(listenTexts, QStringList({"Listening Started", "Listening Already Running",
                                        "Socket Closed", "Listening Stopped"}));

    try {
        listener.Send("x");
        FAIL();
    } catch (const ESockException& e) {
        EXPECT_STREQ(e.what(), "Send - Socket Not Connected");
    }
    try {
        listener.Receive();
        FAIL();
    } catch (const ESockException& e) {
        EXPECT_STREQ(e.what(), "Receive - Socket Not Connected");
    }
    TSock* none = nullptr;
    try {
        listener.Accept(none);
        FAIL();
    } catch (const ESockException& e) {
        EXPECT_STREQ(e.what(), "Accept - Socket Not In Listening Mode");
    }
}

TEST(TSock, BindingAPortInUseFailsAndALaterAttemptCanSucceed) {
    Listener first;
    TSock second;
    // Binding to the port that the first listener holds fails. After the failure no handle is
    // left, so a retry on port "0" succeeds.
    second.setPortName(first.port());
    try {
        second.setListen(true);
        FAIL();
    } catch (const ESockException& e) {
        EXPECT_STREQ(e.what(), "Listen - Error Binding Socket");
    }
    EXPECT_FALSE(second.Listen());
    EXPECT_FALSE(second.hasHandle());
    second.setPortName("0");
    EXPECT_NO_THROW(second.setListen(true));
    EXPECT_TRUE(second.Listen());
}

TEST(TSock, ListeningOnASocketWithAHandleIsRefused) {
    Listener server;
    auto client = connectTo(server.port());
    try {
        // Open already created a handle, so Listen is refused even though the connect may still be
        // in progress.
        client->setListen(true);
        FAIL();
    } catch (const ESockException& e) {
        EXPECT_STREQ(e.what(), "Listen - Socket Already In Use");
    }
    EXPECT_FALSE(client->Listen());
}

TEST(TSock, EmptySendWithNothingBufferedDoesNothing) {
    Listener server;
    InfoLog log;
    auto client = connectTo(server.port(), &log);
    ASSERT_TRUE(waitUntil([&] { return client->Connected(); }));
    // Clearing after the connect leaves only what the empty Send itself would report.
    log.texts.clear();
    EXPECT_TRUE(client->Send(""));
    EXPECT_TRUE(log.texts.isEmpty());
}

TEST(TSock, HostLookupRules) {
    TSock s;
    InfoLog log;
    log.attach(&s);
    // Dotted text is converted, never looked up (names that start with a digit
    // are looked up: NamesWithSeveralAddresses has those).
    EXPECT_EQ(s.HostLookup("127.0.0.1"), 0x0100007Fu);
    EXPECT_EQ(s.HostLookup("localhost"), 0x0100007Fu);
    // The differently cased name is answered from the cache, yet the lookup is still reported with
    // the name as given.
    EXPECT_EQ(s.HostLookup("LocalHost"), 0x0100007Fu) << "the cache ignores letter case";
    EXPECT_EQ(log.texts.last(), "Lookup Of Host LocalHost");
    try {
        s.HostLookup("no-such-host.invalid");
        FAIL();
    } catch (const ESockException& e) {
        EXPECT_STREQ(e.what(), "Host Lookup - Could Not Find Host Entry");
    }
    // Numeric text is converted directly, while a service name is resolved: "http" gives 80.
    EXPECT_EQ(s.PortLookup("7775"), 7775);
    EXPECT_EQ(s.PortLookup("http"), 80);
    try {
        s.PortLookup("no-such-service");
        FAIL();
    } catch (const ESockException& e) {
        EXPECT_STREQ(e.what(), "Port Lookup - Could Not Find Service Entry");
    }
}

TEST(TSock, FailingLookupInOpenLeavesAnUnconnectedHandle) {
    TSock s;
    s.setHostName("no-such-host.invalid");
    s.setPortName("7775");
    // The handle is created before the host lookup throws and remains afterwards, which makes any
    // later Open return false.
    EXPECT_THROW(s.Open(), ESockException);
    EXPECT_TRUE(s.hasHandle());
    EXPECT_FALSE(s.Open());
}

TEST(TSock, RaisingInformationHandlerBecomesErrorHere) {
    TSock s;
    // Any exception thrown by the handler is turned into an ESockException reading "Error here";
    // Close catches the same failure.
    s.OnInfo = [](TSock*, TSocketInfo, const QString&) { throw std::runtime_error("boom"); };
    try {
        s.PortLookup("1");
        FAIL();
    } catch (const ESockException& e) {
        EXPECT_STREQ(e.what(), "Error here");
    }
    EXPECT_NO_THROW(s.Close()) << "Close swallows it";
}

TEST(TSock, OutputLimitClosesAConnectionWhosePeerNeverReads) {
    // A listener that never accepts: the kernel completes the connection, and what
    // is sent piles up unread until every buffer is full.
    const int silent = platform::openStreamSocket();
    ASSERT_TRUE(platform::bindAnyAddress(silent, 0));
    ASSERT_TRUE(platform::startListening(silent, 5));
    InfoLog log;
    auto client = connectTo(QString::number(platform::localPort(silent)), &log);
    client->setOutputLimit(1024 * 1024);
    ASSERT_TRUE(waitUntil([&] { return client->Connected(); }));
    const QByteArray chunk(64 * 1024, 'z');
    // At most 2000 chunks of 64 KiB, about 125 MiB in all, are sent; the loop ends early once the
    // limit has closed the socket.
    for (int i = 0; i < 2000 && client->hasHandle() && log.count("Socket Closed") == 0; ++i) {
        client->Send(chunk);
        // After every Send, the queued output must stay at or below the 1 MiB limit.
        EXPECT_LE(client->pendingOutput(), 1024 * 1024);
        // Processing events lets queued output drain into the kernel, until the kernel's buffers
        // are full as well.
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return log.count("Socket Closed") == 1; }));
    EXPECT_FALSE(client->hasHandle());
    platform::closeSocket(silent);
}

TEST(TSock, IdleConnectionWakesNoNotifier) {
    Listener server;
    auto client = connectTo(server.port());
    ASSERT_TRUE(waitUntil([&] { return client->Connected() && !server.accepted.empty(); }));
    client->Send("hello");
    ASSERT_TRUE(waitUntil([&] { return server.received == "hello"; }));
    // A short spin first lets the notifications from the exchange above settle, so only the idle
    // period is counted.
    spin(20);
    const quint64 before = platform::SocketNotifier::activations();
    spin(300);
    EXPECT_EQ(platform::SocketNotifier::activations(), before);
}

TEST(TSock, InfoKindNames) {
    EXPECT_STREQ(socketInfoName(TSocketInfo::siLookup), "Lookup");
    EXPECT_STREQ(socketInfoName(TSocketInfo::siError), "Error");
}
