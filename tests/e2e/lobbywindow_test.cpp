// The window's side of an internet lobby, with a real `quivelo-lobby`, real hosts and
// real copies of the program in a network of the test's own: a table hosted from the
// window and listed privately is found by its typed code and by its link; a public
// table shows under "On the internet" and a double click joins it; a lobby's own link
// opens its list and offers to keep the lobby.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include "client/handover.h"
#include "client/hostjoindialog.h"
#include "client/internettables.h"
#include "client/lobbyhostbox.h"
#include "client/lobbyplacedialog.h"
#include "client/startup.h"
#include "client/tchat.h"
#include "host/tserver.h"
#include "platform/inifile.h"
#include "tests/client/windowfixture.h"
#include "tests/e2e/program.h"
#include "tests/support/eventloop.h"

using testsupport::waitUntil;

namespace {

QString setting(const QString& key) {
    return platform::settingsFile().readString("Quivelo", key, "(none)");
}

void saveName(const Program& p, const QString& name) {
    QFile ini(QDir(p.programDir()).filePath("vantlobby.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Quivelo]\nPlayername=" + name + "\n").toUtf8());
}

}  // namespace

class LobbyWindowTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!enterPrivateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
        const quint16 port = startLobby(lobby, {"--allow-private"});
        ASSERT_NE(port, 0) << lobby.errors().toStdString();
        place = "127.0.0.1:" + QString::number(port);
    }
    Program lobby{"quivelo-lobby"};
    QString place;
};

TEST_F(LobbyWindowTest, APrivateTableHostedHereIsJoinedByItsTypedCodeAndByItsLink) {
    createWindows({"Hostess", "127.0.0.1", "true"});
    w().startup().setGamePort(0);

    // Options → Internet Lobby…: what is no lobby is said and not kept.
    w().InternetLobby1->trigger();
    auto* where = w().findChild<LobbyPlaceDialog*>();
    ASSERT_TRUE(where && where->isVisible());
    QTest::keyClicks(where->placeEdit, "lobby at home");
    QTest::mouseClick(where->okButton, Qt::LeftButton);
    EXPECT_TRUE(where->problemLabel->text().startsWith("\"lobby at home\" is no lobby."));
    EXPECT_EQ(setting("Lobby"), "(none)");
    where->placeEdit->clear();
    QTest::keyClicks(where->placeEdit, " " + place + " ");
    QTest::mouseClick(where->okButton, Qt::LeftButton);
    EXPECT_EQ(where->result(), QDialog::Accepted);
    EXPECT_EQ(setting("Lobby"), place);

    // The host dialog's box, ticked with Private, is what the hosting copy reads.
    {
        HostJoinDialog choose(HostJoinDialog::Role::Host);
        choose.show();
        LobbyHostBox* box = choose.lobbyHost;
        ASSERT_TRUE(box->isVisible() && box->listCheck->isEnabled());
        EXPECT_FALSE(box->listCheck->isChecked()) << "off until the player ticks it";
        QTest::mouseClick(box->listCheck, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(box->privateChoice, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(setting("Lobbylisting"), "true");
        EXPECT_EQ(setting("Lobbypublic"), "false");
    }
    w().show();
    QRegularExpressionMatch known;
    ASSERT_TRUE(waitUntil(
        [&] {
            known = QRegularExpression("^The lobby knows this table by its code: (quivelo://" +
                                           QRegularExpression::escape(place) +
                                           "/([2-9A-HJKMNP-Z]{6}))$",
                                       QRegularExpression::MultilineOption)
                        .match(chatLines().join('\n'));
            return known.hasMatch();
        },
        20000))  // the router is asked first, and there is none
        << chatLines().join('\n').toStdString() << lobby.errors().toStdString();
    const QString link = known.captured(1), code = known.captured(2);
    EXPECT_TRUE(waitUntil([&] {
        return chatLines().contains("Friends join with the code " + code +
                                    " (Play with Others, \"A table's code\").");
    }));

    // The host dialog, opened again while hosting, shows the code and copies the link.
    HostJoinDialog* shown = handover::offer(w(), HostJoinDialog::Role::Host, &w());
    EXPECT_EQ(shown->lobbyHost->codeLabel->text(),
              "Friends join with the code " + code + ", or the link " + link);
    QTest::mouseClick(shown->lobbyHost->codeCopy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
    shown->reject();

    // A friend types the code in any case; an unknown one is said, the table's is joined.
    HostJoinDialog join(HostJoinDialog::Role::Join);
    join.show();
    InternetTables* internet = join.internetTables;
    ASSERT_TRUE(internet->isVisible());
    EXPECT_TRUE(waitUntil([&] { return internet->listStatus->text().contains("no tables"); }))
        << "a private table is not listed: " << internet->listStatus->text().toStdString();
    join.nameEdit->setText("Bob");
    QTest::keyClicks(internet->codeEdit, "abcdef");
    QTest::mouseClick(internet->codeJoin, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] {
        return internet->codeStatus->text() == "The lobby does not know the code ABCDEF.";
    })) << internet->codeStatus->text().toStdString();
    EXPECT_NE(join.result(), QDialog::Accepted);
    internet->codeEdit->clear();
    QTest::keyClicks(internet->codeEdit, code.toLower());
    QTest::keyClick(internet->codeEdit, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return join.result() == QDialog::Accepted; }))
        << internet->codeStatus->text().toStdString();
    const QString table =
        "quivelo://127.0.0.1:" + QString::number(set->windows.server->listeningPort());
    ASSERT_EQ(join.arguments(), (QStringList{"Bob", table, "false"}));
    // The copy that the dialog hands over to sits down at the hosting window's table.
    Program bob("quivelo");
    bob.start(join.arguments());
    EXPECT_TRUE(waitUntil([&] { return text("label_playername2") == "Bob"; }, 15000))
        << bob.errors().toStdString();

    // The link alone, as a browser or xdg-open passes it, asks the lobby and joins.
    Program linked("quivelo");
    saveName(linked, "Linker");
    linked.start({link.toLower()});
    EXPECT_TRUE(waitUntil([&] { return text("label_playername3") == "Linker"; }, 15000))
        << linked.errors().toStdString();
}

TEST_F(LobbyWindowTest, APublicTableIsListedAndJoinedByADoubleClickAndALobbysLinkOffersIt) {
    // No lobby set: the list says how to set one, and the host's box cannot be ticked.
    {
        HostJoinDialog none(HostJoinDialog::Role::Join);
        none.show();
        EXPECT_EQ(none.internetTables->listStatus->text(),
                  "No internet lobby is set: Options → Internet Lobby… sets one.");
        none.hostChoice->setChecked(true);
        EXPECT_FALSE(none.lobbyHost->listCheck->isEnabled());
        EXPECT_TRUE(none.lobbyHost->hint->text().contains("no internet lobby is set"));
    }
    Program host("quivelo-host");
    ASSERT_NE(startHost(host, {"--lobby", place, "--name", "Club night", "--no-announce"}), 0);
    ASSERT_TRUE(
        waitUntil([&] { return host.errors().contains("The lobby lists this table"); }, 10000))
        << host.errors().toStdString();

    // A lobby's own link opens Play with Others on its tables, and asks to keep it.
    createWindows({"quivelo://" + place + "/"});
    w().show();
    HostJoinDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = w().findChild<HostJoinDialog*>();
        return dialog && dialog->isVisible();
    }));
    EXPECT_TRUE(dialog->joinChoice->isChecked());
    EXPECT_EQ(boxes, QStringList{"Keep " + place + " as your internet lobby?"});
    EXPECT_EQ(setting("Lobby"), place);
    QTreeWidget* list = dialog->internetTables->tables;
    ASSERT_TRUE(waitUntil([&] { return list->topLevelItemCount() == 1; }))
        << dialog->internetTables->listStatus->text().toStdString();
    QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_EQ(row->text(0), "Club night");
    EXPECT_TRUE(QRegularExpression("^[0-4]/4$").match(row->text(1)).hasMatch());
    EXPECT_EQ(row->text(3), "waiting");

    // A double click joins it, in the copy that the dialog hands over to.
    QStringList chosen;
    QObject::connect(dialog, &QDialog::accepted, [&] { chosen = dialog->arguments(); });
    dialog->nameEdit->setText("Stranger");
    const QPoint at = list->visualItemRect(row).center();
    // A real double click: the first click, then the second, which Qt reports as a double.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitUntil([&] { return !chosen.isEmpty(); }))
        << dialog->problemLabel->text().toStdString();
    handover::setProgram("/bin/true");  // the test plays the new copy itself
    handover::startPending();
    Program stranger("quivelo");
    stranger.start(chosen);
    EXPECT_TRUE(waitUntil([&] { return host.errors().contains("Stranger logged in"); }, 15000))
        << stranger.errors().toStdString();
}
