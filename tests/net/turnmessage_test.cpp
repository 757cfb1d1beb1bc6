// The relay's message codec on its own: what a relay sends is read back as built,
// and damage, forgery and overreach are refused.
#include <gtest/gtest.h>

#include "net/turnmessage.h"

using namespace turn;

TEST(TurnMessage, ReadsBackWhatItBuildsAndRefusesDamageOrAForeignKey) {
    const QByteArray key = longTermKey("1700000000:table", "quivelo.test", "pw");
    Builder b(kAllocate, Class::Success);
    b.addAddress(kXorRelayedAddress, {QHostAddress("203.0.113.7"), 49160})
        .addAddress(kXorPeerAddress, {QHostAddress("2001:db8::1:2"), 7775})
        .addNumber(kLifetime, 600)
        .addText(kRealm, "quivelo.test")
        .add(0x7F01, "odd")  // comprehension-required, unknown to us
        .addErrorCode(438, "Stale Nonce");
    const QByteArray wire = b.build(key);
    // frameLength needs only the first four bytes to give the size of the whole message.
    EXPECT_EQ(frameLength(wire.left(4)), wire.size());

    const auto m = read(wire, key);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->authenticated);
    EXPECT_EQ(m->method, kAllocate);
    EXPECT_EQ(m->cls, Class::Success);
    // The transaction id read back equals the one the builder chose.
    EXPECT_EQ(m->id, b.id());
    EXPECT_EQ(m->address(kXorRelayedAddress), (Address{QHostAddress("203.0.113.7"), 49160}));
    EXPECT_EQ(m->address(kXorPeerAddress), (Address{QHostAddress("2001:db8::1:2"), 7775}));
    EXPECT_EQ(m->number(kLifetime), 600u);
    EXPECT_EQ(m->text(kRealm), "quivelo.test");
    EXPECT_EQ(m->errorCode(), 438);
    EXPECT_EQ(m->errorReason(), "Stale Nonce");
    // The unknown required attribute does not make read fail; read lists it and leaves the
    // decision to the caller.
    EXPECT_EQ(m->unknownRequired, std::vector<std::uint16_t>{0x7F01});

    QString why;
    // A key built from the wrong password makes read return nothing and set `why`.
    EXPECT_FALSE(read(wire, longTermKey("1700000000:table", "quivelo.test", "guess"), &why));
    EXPECT_EQ(why, "integrity check failed");
    // Without a key the integrity check is skipped, and the message is read but marked
    // unauthenticated.
    const auto unchecked = read(wire);
    ASSERT_TRUE(unchecked);
    EXPECT_FALSE(unchecked->authenticated);

    QByteArray flipped = wire;
    // One bit flipped inside the body. With an empty key no integrity check runs, so only the
    // fingerprint can catch the change.
    flipped[30] = char(flipped[30] ^ 1);
    EXPECT_FALSE(read(flipped, {}, &why));
    EXPECT_EQ(why, "fingerprint does not match");

    // An attribute claiming more than the message holds.
    QByteArray overlong = Builder(kRefresh, Class::Request).add(kNonce, "abcd").build({}, false);
    // Byte 22 is the high byte of the length of the first attribute, which starts right after the
    // 20-byte header. Setting it to 0x7F makes that length far exceed the message.
    overlong[22] = char(0x7F);
    EXPECT_FALSE(read(overlong, {}, &why));
    EXPECT_EQ(why, "attribute runs past the end");
    EXPECT_EQ(frameLength(QByteArray("\x40\x00\x00\x04", 4)), -1);  // channel data
    EXPECT_EQ(frameLength(QByteArray("\x01\x01\x7f\xfc", 4)), -1);  // past kMaxMessage
}
