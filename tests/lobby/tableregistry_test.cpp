// The rules of a table's life that take minutes, on the registry's own clock.
#include <gtest/gtest.h>

#include "lobby/tableregistry.h"

namespace {
const QHostAddress kHome("203.0.113.7");
constexpr qint64 kMinute = 60 * 1000;

// An Announcement holds port, private flag, secret and name, in that order.
TableRegistry::Announcement table(const QString& secret = {}, bool isPrivate = false) {
    return {7775, isPrivate, secret, "Table"};
}
}  // namespace

TEST(TableRegistry, KeepsACodeForItsSecretTenMinutesAfterTheHostLeft) {
    TableRegistry r;
    using Outcome = TableRegistry::Outcome;
    // announce takes an owner id, the owner's address, the announcement and the time in
    // milliseconds.
    ASSERT_EQ(r.announce(1, kHome, table(), 0), Outcome::Listed);
    const QString code = r.tableOf(1)->code;
    const QString secret = r.tableOf(1)->secret;
    r.setReachable(1, true);
    EXPECT_EQ(r.find(code.toLower()), r.tableOf(1));

    // Once the host has left its code is no longer found, though the registry still keeps the
    // table.
    r.left(1, kMinute);
    EXPECT_EQ(r.find(code), nullptr);
    // At 11 minutes less 1 ms the table left at minute 1 is still inside its ten minutes, so its
    // secret reclaims the code, here from another address.
    r.expire(kMinute + 10 * kMinute - 1);
    ASSERT_EQ(r.announce(2, QHostAddress("198.51.100.1"), table(secret), 11 * kMinute - 1),
              Outcome::Listed);
    EXPECT_EQ(r.tableOf(2)->code, code);
    EXPECT_FALSE(r.tableOf(2)->reachable);  // checked again at its new place

    r.left(2, 12 * kMinute);
    // Expiring at 22 minutes, ten after leaving at 12, removes the table; announcing with the old
    // secret then gets a different secret.
    r.expire(22 * kMinute);
    EXPECT_EQ(r.size(), 0);
    ASSERT_EQ(r.announce(3, kHome, table(secret), 22 * kMinute), Outcome::Listed);
    EXPECT_NE(r.tableOf(3)->secret, secret);
}

TEST(TableRegistry, ListsTheMostRecentlyHeardFiveHundredAndCountsTheRest) {
    TableRegistry r;
    int owner = 0;
    for (int i = 0; i < 600; ++i) {
        // Eight tables an address, as the lobby allows.
        const QHostAddress a(quint32(0xCB007100 + i / 8));
        ++owner;
        ASSERT_EQ(r.announce(owner, a, table({}, i % 10 == 9), i), TableRegistry::Outcome::Listed);
        r.setReachable(owner, i != 0);
    }
    // The first address already holds eight tables, so a ninth is refused.
    EXPECT_EQ(r.announce(++owner, QHostAddress(quint32(0xCB007100)), table(), 0),
              TableRegistry::Outcome::TooMany);
    // Owner 2 is the table with i == 1, moved to the front by this later time.
    r.heard(2, 1000);  // the second table speaks last
    int more = -1;
    const auto shown = r.listing(&more);
    ASSERT_EQ(shown.size(), 500);
    // 600 tables less 60 private ones and one unreachable.
    EXPECT_EQ(more, 600 - 60 - 1 - 500);
    EXPECT_EQ(shown[0], r.tableOf(2));
    // i == 599 is private, so after owner 2 the newest public table is i == 598.
    EXPECT_EQ(shown[1]->lastHeard, 598);
    for (qsizetype i = 2; i < shown.size(); ++i) {
        EXPECT_FALSE(shown[i]->isPrivate);
        EXPECT_LE(shown[i]->lastHeard, shown[i - 1]->lastHeard);
    }

    // update takes owner, players, watchers, a flag and time; more than 4 players, more than 5
    // watchers or negative players are refused.
    EXPECT_FALSE(r.update(3, 5, 0, false, 2000));
    EXPECT_FALSE(r.update(3, 4, 6, false, 2000));
    EXPECT_FALSE(r.update(3, -1, 0, false, 2000));
    EXPECT_TRUE(r.update(3, 4, 5, true, 2000));
    EXPECT_EQ(r.tableOf(3)->players, 4);

    // Announcing again keeps the code; the name is cleaned and cut.
    const QString code = r.tableOf(3)->code;
    // The name starts with a right-to-left override and has 60 letters; the override is dropped
    // and the rest cut to 40.
    const TableRegistry::Announcement renamed{7775, false, {}, "\u202E" + QString(60, 'n')};
    EXPECT_EQ(r.announce(3, r.tableOf(3)->address, renamed, 3000),
              TableRegistry::Outcome::Unchanged);
    EXPECT_EQ(r.tableOf(3)->code, code);
    EXPECT_EQ(r.tableOf(3)->name, QString(40, 'n'));
}
