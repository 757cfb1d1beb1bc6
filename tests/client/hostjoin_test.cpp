// The host-or-join dialog: what it asks, what it refuses, what it keeps, and how
// the main window and the download window offer it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "client/hostjoindialog.h"
#include "client/invitation.h"
#include "client/invitationlinks.h"
#include "client/tchat.h"
#include "download/tdownload.h"
#include "platform/inifile.h"
#include "tests/client/windowfixture.h"
#include "tests/support/eventloop.h"

using testsupport::waitUntil;

namespace {

QString setting(const QString& key) {
    return platform::settingsFile().readString("Quivelo", key, "<none>");
}

// Clearing first matters because a dialog may open with a kept name or host already filled in;
// keyClicks then sends real key events, so the dialog reacts to each edit as it would for a
// player.
void type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
}

}  // namespace

// Adds nothing to WindowTest, so these tests get that fixture's setup under their own group name.
class HostJoinTest : public WindowTest {};

TEST_F(HostJoinTest, HostingAsksOnlyForTheNameAndShowsWhereOthersJoin) {
    HostJoinDialog dialog(HostJoinDialog::Role::Host);
    dialog.show();
    EXPECT_TRUE(dialog.hostChoice->isChecked());
    EXPECT_FALSE(dialog.addressEdit->isEnabled());
    EXPECT_TRUE(dialog.addressesLabel->isVisible());
    EXPECT_EQ(dialog.addressesLabel->text(), "Others join your game at:\n" + joinableAddresses());
    EXPECT_EQ(dialog.okButton->text(), "Host");
    type(dialog.nameEdit, "Ann");
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // A host's arguments are the name, the loopback address and "true"; in the join cases below
    // the third is "false" and the second is the typed address.
    EXPECT_EQ(dialog.arguments(), (QStringList{"Ann", "127.0.0.1", "true"}));
    EXPECT_EQ(setting("Playername"), "Ann");
    EXPECT_EQ(setting("Lasthost"), "<none>") << "hosting keeps no host address";
    EXPECT_TRUE(dialog.forwardCheck->isChecked()) << "the router is asked unless he says no";
    EXPECT_EQ(setting("Forwardport"), "<none>") << "written only when the player changes it";
}

// The inner block destroys the first dialog before `again` is built, so `again` can only show an
// unchecked box by reading the "false" answer the click stored.
TEST_F(HostJoinTest, TheRouterQuestionIsTheHostsAndKeepsThePlayersAnswer) {
    {
        HostJoinDialog dialog(HostJoinDialog::Role::Host);
        dialog.show();
        ASSERT_TRUE(dialog.forwardCheck->isVisible());
        EXPECT_FALSE(dialog.internetLabel->isVisible()) << "nothing is hosted yet";
        QTest::mouseClick(dialog.forwardCheck, Qt::LeftButton);
        EXPECT_EQ(setting("Forwardport"), "false");
        EXPECT_FALSE(routerForwardingWanted());
        // Clicking at x = 8, halfway down, lands on the round button itself and not on empty space
        // in the row beside the caption.
        QTest::mouseClick(dialog.joinChoice, Qt::LeftButton, {},
                          QPoint(8, dialog.joinChoice->height() / 2));
        EXPECT_FALSE(dialog.forwardCheck->isVisible()) << "a join asks no router";
    }
    HostJoinDialog again(HostJoinDialog::Role::Host);
    EXPECT_FALSE(again.forwardCheck->isChecked());
}

// Lines marked "this machine only" may be loopback; every other line must not start with 127,
// which other machines could not reach.
TEST_F(HostJoinTest, TheJoinableAddressesLeaveOutThisMachinesOwnLoopback) {
    const QStringList lines = joinableAddresses().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        if (!line.contains("this machine only")) {
            EXPECT_FALSE(line.startsWith("127.")) << line.toStdString();
        }
}

// The settings checks and the new dialog come after the block, so what is kept has outlived the
// dialog that wrote it.
TEST_F(HostJoinTest, JoiningKeepsTheNameAndHostAndOffersThemNextTime) {
    {
        HostJoinDialog dialog(HostJoinDialog::Role::Join);
        dialog.show();
        EXPECT_TRUE(dialog.addressEdit->isEnabled());
        EXPECT_FALSE(dialog.addressesLabel->isVisible());
        EXPECT_EQ(dialog.okButton->text(), "Join");
        // The name goes in with spaces around it, and the arguments and the kept setting both hold
        // "Bob", so the dialog trims what it keeps and passes on.
        type(dialog.nameEdit, "  Bob ");
        type(dialog.addressEdit, "192.0.2.7");
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.arguments(), (QStringList{"Bob", "192.0.2.7", "false"}));
    }
    EXPECT_EQ(setting("Playername"), "Bob");
    EXPECT_EQ(setting("Lasthost"), "192.0.2.7");
    HostJoinDialog again(HostJoinDialog::Role::Join);
    EXPECT_EQ(again.nameEdit->text(), "Bob");
    EXPECT_EQ(again.addressEdit->text(), "192.0.2.7");
}

// Each row holds a name, an address and the problem text the dialog must show. In each case the OK
// click leaves the dialog open.
TEST_F(HostJoinTest, RefusesWhatCannotStartAGameAndKeepsNothing) {
    const QList<QStringList> refused = {
        {"", "192.0.2.7", "Please type your name."},
        {"-style", "192.0.2.7", "A name cannot start with \"-\"."},
        {"Ann", "", "Please type the host's address."},
        {"Ann", "192.0.2.7 x", "That is no address."},
    };
    for (const QStringList& r : refused) {
        HostJoinDialog dialog(HostJoinDialog::Role::Join);
        dialog.show();
        type(dialog.nameEdit, r[0]);
        type(dialog.addressEdit, r[1]);
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << r.join('|').toStdString();
        EXPECT_EQ(dialog.problemLabel->text(), r[2]);
    }
    // This is checked only after all four cases, so no refusal stored the name, not even the two
    // where the name itself was acceptable.
    EXPECT_EQ(setting("Playername"), "<none>");
}

TEST_F(HostJoinTest, CancelKeepsNothing) {
    HostJoinDialog dialog(HostJoinDialog::Role::Join);
    dialog.show();
    type(dialog.nameEdit, "Ann");
    type(dialog.addressEdit, "192.0.2.7");
    QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(setting("Playername"), "<none>");
}

// The menu is found by its caption with the mnemonic, "&File", and the join item is clicked at the
// centre of its drawn geometry, so the real menu path runs.
TEST_F(HostJoinTest, TheFileMenuOffersHostingAndJoining) {
    createWindows({"Ann"});
    w().show();
    QMenu* file = nullptr;
    for (QAction* a : w().menuBar()->actions())
        if (a->text() == "&File") file = a->menu();
    ASSERT_TRUE(file);
    QStringList captions;
    for (QAction* a : file->actions())
        captions << a->text();
    EXPECT_TRUE(captions.contains("Host a Game…") && captions.contains("Join a Game…"));
    file->popup(QPoint(0, 0));
    ASSERT_TRUE(waitUntil([&] { return file->isVisible(); }));
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(w().JoinAGame1).center());
    HostJoinDialog* dialog = nullptr;
    // The dialog appears only after the click's events are handled, so the lambda polls and keeps
    // what it finds in `dialog` for the checks that follow.
    ASSERT_TRUE(waitUntil([&] { return (dialog = w().findChild<HostJoinDialog*>()); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->joinChoice->isChecked());
    QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
    EXPECT_TRUE(w().isVisible()) << "cancelling changes nothing";
}

// lobbyPath points at a file that does not exist in the test's folder, so Button2 finds no lobby,
// and the dialog must come up without any message box first.
TEST_F(SoloTest, PlayWithOthersWithoutALobbyOffersTheDialogOverTheDownloadWindow) {
    Tdownload* download = set->windows.download;
    download->lobbyPath = folder.filePath("no-lobby");
    download->show();
    QTest::mouseClick(download->Button2, Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{}) << "no lobby message before the dialog";
    auto* dialog = download->findChild<HostJoinDialog*>();
    ASSERT_TRUE(dialog) << "the dialog is the download window's own, so it opens above it";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->joinChoice->isChecked());
}

TEST_F(HostJoinTest, EachInvitationLinkOfTheHostCopiesToTheClipboard) {
    HostJoinDialog dialog(HostJoinDialog::Role::Host);
    dialog.show();
    const QStringList expected = invitation::linksToThisMachine();
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_TRUE(dialog.links->isVisible());
    ASSERT_EQ(dialog.links->copyButtons.size(), expected.size());
    // Going from last to first makes button 0 the last one clicked, so the wait below for its
    // caption to return to "Copy" also covers every earlier button.
    for (int i = expected.size() - 1; i >= 0; --i) {
        EXPECT_EQ(dialog.links->linkLabels[i]->text(), expected[i]);
        // Besides matching the shown text, each link must read back as an invitation, so nothing
        // this machine offers is refused when it is pasted.
        EXPECT_TRUE(invitation::read(expected[i])) << expected[i].toStdString();
        // The clipboard is cleared first so that a link copied in an earlier pass cannot satisfy
        // this check.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(dialog.links->copyButtons[i], Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), expected[i]);
        EXPECT_EQ(dialog.links->copyButtons[i]->text(), "Copied");
    }
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return dialog.links->copyButtons[0]->text() == "Copy"; },
                               InvitationLinks::kCopiedMs + 1000))
        << "for two seconds";
    // On the round button itself: the row is wider than its caption.
    QTest::mouseClick(dialog.joinChoice, Qt::LeftButton, {},
                      QPoint(8, dialog.joinChoice->height() / 2));
    EXPECT_FALSE(dialog.links->isVisible()) << "a joining player has no table to invite to";
}

// Each row is a pasted text and the problem it should raise, where empty means accepted: a link
// with "/x" after the port is refused, and an upper-case scheme is accepted.
TEST_F(HostJoinTest, JoiningTakesAPastedLinkAndRefusesABrokenOne) {
    const QList<QStringList> pasted = {
        {"quivelo://[fd77::1]:7776/x", "That is no game link."},
        {"QUIVELO://192.0.2.7:7776/", ""},
    };
    for (const QStringList& p : pasted) {
        HostJoinDialog dialog(HostJoinDialog::Role::Join);
        dialog.show();
        type(dialog.nameEdit, "Bob");
        dialog.addressEdit->clear();
        QGuiApplication::clipboard()->setText(p[0]);
        QTest::keyClick(dialog.addressEdit, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(dialog.addressEdit->text(), p[0]);
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        EXPECT_EQ(dialog.problemLabel->text(), p[1]);
        // Refused links skip the acceptance checks, and the loop goes on to the next paste.
        if (!p[1].isEmpty()) continue;
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The new copy reads the link for the address and the port.
        EXPECT_EQ(dialog.arguments(), (QStringList{"Bob", p[0], "false"}));
        const auto link = invitation::read(dialog.arguments()[1]);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->address, "192.0.2.7");
        EXPECT_EQ(link->port, 7776);
    }
}

// A plain test with no window fixture: only the invitation reading functions are exercised.
TEST(InvitationRead, ALobbysCodeLinkIsNotTakenForATableAtTheLobbysAddress) {
    // A code names a table through its lobby, which the window asks (readCode): read
    // as a table's link, it would join the lobby's own address.
    EXPECT_FALSE(invitation::read("quivelo://lobby.example.org/K7QX4M"));
    // A list of two code links is refused in the same way as a single one.
    EXPECT_FALSE(invitation::readList("quivelo://192.0.2.1/K7QX4M,quivelo://192.0.2.2/K7QX4M"));
    // Without a code, the same lobby link reads as an ordinary link, and readCode accepts the code
    // in lower case.
    EXPECT_TRUE(invitation::read("quivelo://lobby.example.org/"));
    EXPECT_TRUE(invitation::readCode("quivelo://lobby.example.org/k7qx4m"));
}
