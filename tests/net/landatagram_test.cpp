// The discovery datagrams as outside input, and the finder's and the host's bounded
// memories: the tables kept and the senders answered.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "net/landatagram.h"
#include "net/lantables.h"
#include "net/loginname.h"

namespace {

// Port 7775, name Anna, two players, one watcher and version 2.0.10; the identifier is left at its
// default.
lan::Table anna() {
    return {7775, "Anna", 2, 1, true, "2.0.10"};
}

// Writes the text form by hand: a header line, then six "key value" lines each ended by a newline,
// so each field can be spoiled on its own.
std::string tableText(const std::string& port, const std::string& name, const std::string& players,
                      const std::string& watchers, const std::string& state,
                      const std::string& version) {
    return "QUIVELO 1 TABLE\nport " + port + "\nname " + name + "\nplayers " + players +
           "\nwatchers " + watchers + "\nstate " + state + "\nversion " + version + "\n";
}

}  // namespace

TEST(LanDatagram, ReadsWhatItWritesAndRefusesEachFieldOutOfShape) {
    // A written table reads back equal, and a closed notice carries the port.
    const auto d = lan::readDatagram(lan::tableDatagram(anna()));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->kind, lan::Kind::Table);
    EXPECT_EQ(d->table, anna());
    const auto closed = lan::readDatagram(lan::closedDatagram(7777));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->kind, lan::Kind::Closed);
    EXPECT_EQ(closed->table.port, 7777);

    const std::string good = tableText("7775", "Anna", "2", "1", "waiting", "2.0.10");
    ASSERT_TRUE(lan::readDatagram(good));
    // Each bad text spoils one thing: port 0, 65536 or a leading zero, 5 or -1 players, 6
    // watchers, an unknown state, a version with a letter, of 17 characters or empty, a name that
    // is blank, control bytes or not UTF-8, no final newline, an extra line, format version 2 (the
    // header "QUIVELO 1 TABLE" is 15 bytes, so substr(15) is the rest), a repeated or non-numeric
    // port, empty input, and one byte past kMaxDatagram.
    for (const std::string& bad : std::vector<std::string>{
             tableText("0", "Anna", "2", "1", "waiting", "2.0.10"),
             tableText("65536", "Anna", "2", "1", "waiting", "2.0.10"),
             tableText("07775", "Anna", "2", "1", "waiting", "2.0.10"),
             tableText("7775", "Anna", "5", "1", "waiting", "2.0.10"),
             tableText("7775", "Anna", "-1", "1", "waiting", "2.0.10"),
             tableText("7775", "Anna", "2", "6", "waiting", "2.0.10"),
             tableText("7775", "Anna", "2", "1", "paused", "2.0.10"),
             tableText("7775", "Anna", "2", "1", "waiting", "2.0.10a"),
             tableText("7775", "Anna", "2", "1", "waiting", "12345678901234567"),
             tableText("7775", "Anna", "2", "1", "waiting", ""),
             tableText("7775", "   ", "2", "1", "waiting", "2.0.10"),
             tableText("7775", "\x01\x02", "2", "1", "waiting", "2.0.10"),
             tableText("7775", "An\xff\xfe", "2", "1", "waiting", "2.0.10"),
             good.substr(0, good.size() - 1),      // no end of line
             good + "extra 1\n",                   // a line too many
             "QUIVELO 2 TABLE" + good.substr(15),  // another version of the format
             "QUIVELO 1 CLOSED\nport 7775\nport 7776\n",
             "QUIVELO 1 CLOSED\nport x\n",
             "",
             good + std::string(lan::kMaxDatagram - good.size() + 1, '\n')})
        EXPECT_FALSE(lan::readDatagram(bad)) << bad;
}

TEST(LanDatagram, NamesAreCleanedAsLoginNames) {
    const auto d =
        lan::readDatagram(tableText("7775", "Zo\xc3\xab\x7f\x1b[31mThe Great Dartsplayer of Ghent",
                                    "2", "0", "waiting", "2.0.10"));
    ASSERT_TRUE(d);
    // DEL and ESC are dropped, the printable "[31m" after the escape stays, and the name is cut to
    // 24 characters with ë counted as one.
    EXPECT_EQ(QString::fromStdString(d->table.name), QString("Zoë[31mThe Great Dartspl"));
    lan::Table t = anna();
    // A tab is dropped like any other control character.
    t.name = "Ann\tLee";
    EXPECT_EQ(lan::readDatagram(lan::tableDatagram(t))->table.name, "AnnLee")
        << "a tab would split the --find output's fields";
}

TEST(LanDatagram, AnIdentifierFollowsTheNameWhereAnOlderCopyCleansItAway) {
    lan::Table t = anna();
    t.name = "The Great Dartsplayer of";  // the longest name
    t.id = 0x0123456789abcdef;
    // The identifier is written into the name field after the name, and reading restores both name
    // and id.
    const std::string d = lan::tableDatagram(t);
    EXPECT_EQ(lan::readDatagram(d)->table, t);
    // An older copy takes seven lines and cleans the name as a login name.
    EXPECT_EQ(std::count(d.begin(), d.end(), '\n'), 7);
    // Adding 6 skips "\nname " to reach the name field itself.
    const std::size_t name = d.find("\nname ") + 6;
    EXPECT_EQ(loginname::clean(QString::fromStdString(d.substr(name, d.find('\n', name) - name))),
              QString::fromStdString(t.name));
    // A broken identifier leaves the field all name, as an older host's is.
    const std::string broken = "Anna\x1f" + std::string(15, '\x10') + "A";
    // These trailing bytes do not form an identifier, so id stays 0 and the field is cleaned as a
    // name, losing every control byte to give "AnnaA".
    const auto read = lan::readDatagram(tableText("7775", broken, "2", "1", "waiting", "2.0.10"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->table.id, 0u);
    EXPECT_EQ(read->table.name, "AnnaA");
}

TEST(LanTables, OneTablesAddressesMakeOneRowLedByTheFirstHeardThenIpv4) {
    lan::Table a = anna(), old = anna();
    a.id = 42;
    // Each found entry gives an address, a table and a time heard; a carries id 42 and old id 0,
    // so a's addresses join one row while old's two addresses make a row each, and the copiers
    // heard at time 5 cannot push out fe80::1%lan0 or fd00::9.
    std::vector<lan::FoundTable> found{
        {"fe80::1%lan0", a, 0}, {"10.0.0.3", old, 1}, {"10.0.0.4", old, 2}, {"fd00::9", a, 3}};
    for (int i = 0; i < 10; ++i)  // others copying its identifier
        found.push_back({"10.0.1." + std::to_string(i), a, 5});
    const auto rows = lan::rowsOf(found);
    ASSERT_EQ(rows.size(), 3u) << "an older host's addresses stay apart";
    ASSERT_EQ(rows[0].addresses.size(), lan::TableRow::kMaxAddresses);
    EXPECT_EQ(rows[0].addresses.front(), "fe80::1%lan0") << "no copier goes before it";
    EXPECT_EQ(rows[0].addresses.back(), "fd00::9") << "the first heard are kept, IPv4 first";
}

TEST(LoginName, CharactersThatHideOrReorderTextAreDropped) {
    // The dropped set samples C0 and C1 controls, DEL, the Arabic letter mark, zero-width space
    // and joiner, left-to-right and right-to-left marks, line and paragraph separators,
    // directional embeddings, overrides and isolates, and the byte order mark.
    const char16_t dropped[] = {0x00,   0x1F,   0x7F,   0x80,   0x85,   0x9F,
                                0x061C, 0x200B, 0x200D, 0x200E, 0x200F, 0x2028,
                                0x2029, 0x202A, 0x202E, 0x2066, 0x2069, 0xFEFF};
    for (char16_t c : dropped)
        EXPECT_EQ(loginname::clean("Ann" + QString(QChar(c)) + "Lee"), "AnnLee") << int(c);
    // Letters, marks and spaces of every script stay, and so do ordinary symbols.
    for (const char* kept :
         {"Zo\u00EB", "\u0141ukasz", "\u0639\u0644\u064A", "\u05E9\u05E8\u05D4", "\u674E\u96F7",
          "Ann\u00A0Lee", "A\u0301na", "\U0001F3AF Bo", "%1 & <b>"})
        EXPECT_EQ(loginname::clean(QString::fromUtf8(kept)), QString::fromUtf8(kept)) << kept;
    // With overrides and isolates removed the characters stay in stored order, so the text is
    // "nimda" and not shown reversed.
    EXPECT_EQ(loginname::clean(QString::fromUtf8("\u202Enim\u202C\u2066da\u2069")), "nimda")
        << "no reordering";
}

TEST(LanDatagram, NoAnswerOutweighsTheQuestionByMoreThanTheAllowance) {
    const std::string ask = lan::askDatagram();
    // The question has the fixed size kQuestionSize; a cut-short question or one changed at byte
    // 20 is refused.
    EXPECT_EQ(ask.size(), lan::kQuestionSize);
    ASSERT_TRUE(lan::readDatagram(ask));
    EXPECT_EQ(lan::readDatagram(ask)->kind, lan::Kind::Ask);
    EXPECT_FALSE(lan::readDatagram(ask.substr(0, 40) + "\n")) << "a short question";
    std::string dotted = ask;
    dotted[20] = 'x';
    EXPECT_FALSE(lan::readDatagram(dotted));
    // The largest table: 24 characters of three bytes, the longest version, full seats.
    lan::Table big{65535, "", 4, 5, false, "1234567890.12345", ~std::uint64_t(0)};
    // Thirty three-byte euro signs are cut to 24 characters, 72 bytes, so the largest answer stays
    // within kMaxTableSize and within kAnswerAllowance of the question's size.
    for (int i = 0; i < 30; ++i)
        big.name += "\xe2\x82\xac";  // the euro sign
    const std::string answer = lan::tableDatagram(big);
    EXPECT_LE(answer.size(), lan::kMaxTableSize);
    EXPECT_LE(answer.size(), ask.size() + lan::kAnswerAllowance);
    EXPECT_EQ(lan::readDatagram(answer)->table.name.size(), 24u * 3);
}

TEST(LanTables, KeepsAHundredTablesAndForgetsTheSilentOnes) {
    lan::TableList list;
    lan::Table t = anna();
    // 150 tables from 150 addresses heard at times 0 to 149; the list keeps kMaxTables and drops
    // the oldest, leaving ports 1050 to 1149.
    for (int i = 0; i < 150; ++i) {
        t.port = std::uint16_t(1000 + i);
        list.heard("10.77.1." + std::to_string(i), t, i);
    }
    ASSERT_EQ(list.tables().size(), lan::TableList::kMaxTables);
    EXPECT_EQ(list.tables().front().table.port, 1050) << "the oldest go first";
    EXPECT_EQ(list.tables().back().table.port, 1149);

    lan::TableList few;
    EXPECT_TRUE(few.heard("10.77.0.1", anna(), 0));
    EXPECT_TRUE(few.heard("10.77.0.2", anna(), 5000));
    EXPECT_FALSE(few.heard("10.77.0.1", anna(), 6000)) << "heard again, unchanged";
    EXPECT_FALSE(few.expire(14999));
    EXPECT_TRUE(few.expire(15000));
    ASSERT_EQ(few.tables().size(), 1u);
    EXPECT_EQ(few.tables()[0].address, "10.77.0.1");
    // A close names an address and a port, and the table goes when both match.
    EXPECT_FALSE(few.closed("10.77.0.1", 7776, 16000));
    EXPECT_TRUE(few.closed("10.77.0.1", 7775, 16000));
    EXPECT_TRUE(few.tables().empty());
    // An answer sent before the close but read after it does not bring it back.
    EXPECT_FALSE(few.heard("10.77.0.1", anna(), 16999));
    EXPECT_TRUE(few.tables().empty());
    EXPECT_TRUE(few.heard("10.77.0.1", anna(), 17000)) << "a host opened again is heard";
}

TEST(LanTables, ASenderCyclingThroughPortsHoldsEightTablesAndPushesNoOtherOff) {
    lan::TableList list;
    for (const char* real : {"10.77.0.1", "10.77.0.2", "10.77.0.3"})
        list.heard(real, anna(), 0);
    lan::Table t = anna();
    // One address sending 500 ports keeps kMaxPerSender tables, its newest last, while the three
    // tables heard first keep their places.
    for (int i = 0; i < 500; ++i) {
        t.port = std::uint16_t(2000 + i);
        list.heard("10.77.0.66", t, 1 + i);
    }
    ASSERT_EQ(list.tables().size(), 3 + lan::TableList::kMaxPerSender);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.tables()[size_t(i)].address, "10.77.0." + std::to_string(i + 1));
    EXPECT_EQ(list.tables().back().table.port, 2499) << "its newest stays";
}

TEST(LanTables, AnswersEachSenderOnceASecondWithABoundedMemory) {
    lan::AnswerGate gate;
    EXPECT_TRUE(gate.admit("10.77.0.2", 0));
    EXPECT_FALSE(gate.admit("10.77.0.2", 999));
    EXPECT_TRUE(gate.admit("10.77.0.3", 999));
    EXPECT_TRUE(gate.admit("10.77.0.2", 1000));
    // A crowd of senders fills the memory: newcomers wait until a place is a second old.
    lan::AnswerGate crowd;
    for (std::size_t i = 0; i < lan::AnswerGate::kMaxSenders; ++i)
        EXPECT_TRUE(crowd.admit("10.1.0." + std::to_string(i), 100));
    // With all kMaxSenders places taken at 100, a newcomer at 500 is refused; at 1100 a place is
    // 1000 ms old and goes to the newcomer, which is then held to its own second and refused at
    // 1200.
    EXPECT_FALSE(crowd.admit("10.77.0.2", 500));
    EXPECT_FALSE(crowd.admit("10.1.0.5", 1099));
    EXPECT_TRUE(crowd.admit("10.77.0.2", 1100));
    EXPECT_FALSE(crowd.admit("10.77.0.2", 1200));
}
