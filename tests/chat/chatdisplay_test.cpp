// How lines reach the chat display: one colour, a bold head up to the first ":".
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "chat/chatdisplay.h"
#include "chat/chatreceived.h"
#include "tests/chat/urlrecorder.h"

namespace {

// One fragment of a line: its text, whether its weight is exactly bold, and its foreground colour.
struct Run {
    QString text;
    bool bold;
    QColor colour;
};

// The formatted runs of one line of the display.
std::vector<Run> runs(const ChatDisplay& d, int line) {
    std::vector<Run> out;
    // Each line added to the display is one text block, so line n is block n.
    const QTextBlock b = d.document()->findBlockByNumber(line);
    // A new fragment starts wherever the character format changes, so a bold head followed by
    // plain text gives exactly two runs.
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        out.push_back({f.text(), f.charFormat().fontWeight() == QFont::Bold,
                       f.charFormat().foreground().color()});
    }
    return out;
}

}  // namespace

TEST(ChatDisplay, TheHeadUpToTheFirstColonIsBold) {
    ChatDisplay d;
    // The colon in "see:" stays in the plain part, because only the first colon ends the bold
    // head.
    d.addlinetochat("ann chats: see: this", Qt::red);
    const auto r = runs(d, 0);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].text, "ann chats:");
    EXPECT_TRUE(r[0].bold);
    EXPECT_EQ(r[1].text, " see: this");
    EXPECT_FALSE(r[1].bold);
    EXPECT_EQ(r[0].colour, QColor(Qt::red));
    EXPECT_EQ(r[1].colour, QColor(Qt::red));
}

TEST(ChatDisplay, ALineWithoutAColonHasNoBoldPart) {
    ChatDisplay d;
    d.addlinetochat("ann waves", Qt::green);
    const auto r = runs(d, 0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].bold);
    // Nor does a link's colon make one.
    d.addlinetochat("Friends on the internet join at quivelo://192.0.2.7:7776", Qt::green);
    ASSERT_EQ(runs(d, 1).size(), 1u);
    EXPECT_FALSE(runs(d, 1)[0].bold);
    // characterCount includes the paragraph separator at the end of the document, so the last
    // position a caret can take is one less.
    EXPECT_EQ(d.textCursor().position(), d.document()->characterCount() - 1)
        << "the caret ends at the end";
}

TEST(ChatDisplay, LinesFollowEachOtherAndDropTheSelection) {
    ChatDisplay d;
    d.addlinetochat("one", Qt::white);
    QTextCursor c = d.textCursor();
    c.setPosition(0);
    // Selects "on", so that the test can show the next line is appended after the text and that
    // the selection is dropped rather than replaced.
    c.setPosition(2, QTextCursor::KeepAnchor);
    d.setTextCursor(c);
    d.addlinetochat("two", Qt::white);
    EXPECT_EQ(d.document()->findBlockByNumber(0).text(), "one");
    EXPECT_EQ(d.document()->findBlockByNumber(1).text(), "two");
    EXPECT_FALSE(d.textCursor().hasSelection());
}

TEST(ChatDisplay, WithScrollChatOffTheViewStays) {
    ChatDisplay d;
    // The height is small so that fifty lines overflow the view and the scroll bar gets a range.
    d.resize(300, 80);
    d.show();
    for (int i = 0; i < 50; ++i)
        d.addlinetochat(QString("line %1").arg(i), Qt::white);
    // Lets the layout settle so that the scroll bar's maximum reflects all fifty lines before it
    // is compared.
    QCoreApplication::processEvents();
    QScrollBar* bar = d.verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum()) << "the view follows the newest line";
    // Scrolls to the top before turning scrolling off, so a view that kept following new lines
    // would move away from 0.
    bar->setValue(0);
    d.setScrollChatOff(true);
    for (int i = 0; i < 20; ++i)
        d.addlinetochat("more", Qt::white);
    EXPECT_EQ(bar->value(), 0);
}

TEST(ChatReceived, TheColourFollowsTheFirstBar) {
    // The text ends at the first bar, and the colour name after the bar is read as a named colour.
    EXPECT_EQ(readReceivedLine("ann chats: hi|clRed").text, "ann chats: hi");
    EXPECT_EQ(readReceivedLine("ann chats: hi|clRed").colour, QColor(255, 0, 0));
    // The number is read as blue, green, red from the high byte down: 0x123456 gives red 0x56,
    // green 0x34 and blue 0x12.
    EXPECT_EQ(readReceivedLine("x|$00123456").colour, QColor(0x56, 0x34, 0x12));
    // A "|" in the text makes the rest unreadable as a colour: white.
    const ReceivedLine broken = readReceivedLine("a|b|clRed");
    // Only the part before the first bar is kept as text.
    EXPECT_EQ(broken.text, "a");
    EXPECT_EQ(broken.colour, QColor(Qt::white));
    const ReceivedLine bare = readReceivedLine("no colour here");
    EXPECT_EQ(bare.text, "no colour here");
    EXPECT_EQ(bare.colour, QColor(Qt::white));
    EXPECT_EQ(readReceivedLine("x|clWindowText").colour, QColor(Qt::black)) << "a desktop colour";
}

TEST(ChatDisplay, ControlCharactersCannotForgeALine) {
    ChatDisplay d;
    // Each of \r, \n, \t and \x7f becomes a space, so "hi\r\n" becomes "hi" followed by two
    // spaces, and the line ends in a space where \x7f stood.
    d.addlinetochat("eve chats: hi\r\nhoster chats: I quit\tnow\x7f", Qt::white);
    EXPECT_EQ(d.document()->blockCount(), 2) << "one line and the empty one after it";
    EXPECT_EQ(d.document()->findBlockByNumber(0).text(),
              "eve chats: hi  hoster chats: I quit now ");
}

TEST(ChatDisplay, CopyPutsPlainTextOnTheClipboard) {
    ChatDisplay d;
    d.addlinetochat("ann chats: bold head", Qt::red);
    d.selectAll();
    d.copy();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text().trimmed(), "ann chats: bold head");
    // No HTML means the bold head and the colour do not travel with the copy.
    EXPECT_FALSE(data->hasHtml());
}

// Sends http and mailto opens to the recorder's "open" slot instead of the desktop, so a click
// opens no real browser.
class ChatAddressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* scheme : {"http", "mailto"})
            QDesktopServices::setUrlHandler(scheme, &opened, "open");
        // The widget is sized and shown so that cursorRect gives real positions; processEvents
        // then lets the layout complete.
        d.resize(400, 200);
        d.show();
        // The address stops before the comma, as the test on its selected text shows.
        d.addlinetochat("ann chats: look at www.Example.com/Page, it is", Qt::white);
        d.addlinetochat("bob chats: no address here", Qt::white);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        for (const char* scheme : {"http", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // The middle of the n-th character of the text.
    QPoint pointAt(int n) {
        // The x coordinate is halfway between the left edges of characters n and n + 1, and the y
        // coordinate is the middle of the caret's rectangle.
        QTextCursor c(d.document());
        c.setPosition(n);
        const QRect left = d.cursorRect(c);
        c.setPosition(n + 1);
        return QPoint((left.x() + d.cursorRect(c).x()) / 2, left.center().y());
    }
    // Positions in plain text match document positions, because each block separator is one
    // character in both.
    int indexOf(const QString& part) { return int(d.document()->toPlainText().indexOf(part)); }

    ChatDisplay d;
    UrlRecorder opened;
};

TEST_F(ChatAddressTest, ThePointerIsAHandOverAnAddressOnly) {
    QTest::mouseMove(d.viewport(), pointAt(indexOf("Example")));
    EXPECT_EQ(d.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(d.viewport(), pointAt(indexOf("look")));
    EXPECT_EQ(d.viewport()->cursor().shape(), Qt::ArrowCursor);
    // The point (5, 190) lies below both lines in a view 200 pixels high.
    QTest::mouseMove(d.viewport(), QPoint(5, 190));
    EXPECT_EQ(d.viewport()->cursor().shape(), Qt::ArrowCursor) << "past the end of the text";
}

TEST_F(ChatAddressTest, ALeftClickOpensTheAddressAsWrittenAndSelectsIt) {
    // A right click on the address opens nothing.
    QTest::mouseClick(d.viewport(), Qt::RightButton, {}, pointAt(indexOf("Page")));
    EXPECT_TRUE(opened.urls.isEmpty());
    QTest::mouseClick(d.viewport(), Qt::LeftButton, {}, pointAt(indexOf("Page")));
    ASSERT_EQ(opened.urls.size(), 1);
    // The address has no scheme, so it is opened as http, and its capital letters are kept.
    EXPECT_EQ(opened.urls[0], QUrl("http://www.Example.com/Page"));
    EXPECT_EQ(d.textCursor().selectedText(), "www.Example.com/Page");
    // A click on plain text and a click past the end of the text both leave the count at one.
    QTest::mouseClick(d.viewport(), Qt::LeftButton, {}, pointAt(indexOf("address here")));
    QTest::mouseClick(d.viewport(), Qt::LeftButton, {}, QPoint(5, 190));
    EXPECT_EQ(opened.urls.size(), 1);
}
