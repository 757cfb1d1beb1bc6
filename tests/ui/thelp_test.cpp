// The help window: its pages, its page buttons and "About".
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "ui/helppages.h"
#include "ui/thelp.h"

namespace {

// Searches every descendant of the dialog for the first button whose caption matches exactly;
// returns nullptr when none does.
QPushButton* pageButton(Thelp& help, const QString& caption) {
    for (QPushButton* b : help.findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

void click(Thelp& help, const QString& caption) {
    QPushButton* b = pageButton(help, caption);
    // A failed ASSERT in a helper returns from click only, so the calling test carries on and its
    // later checks fail too.
    ASSERT_TRUE(b) << caption.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

TEST(Help, OpensOnTheOverviewPage) {
    Thelp help;
    help.show();
    EXPECT_EQ(help.windowTitle(), "Quivelo - Help");
    EXPECT_EQ(help.label_caption->text(), "Overview");
    // Overview is page 1, selected by the constructor before the window is first shown.
    EXPECT_EQ(help.currentPage(), 1);
    auto* memo1 = help.findChild<QPlainTextEdit*>("memo1");
    ASSERT_TRUE(memo1);
    EXPECT_TRUE(memo1->isVisible());
    EXPECT_TRUE(memo1->toPlainText().startsWith("Overview\n\nQuivelo is a multiplayer dice game."));
}

TEST(Help, GamePlayThenScoringShowsTheScoringPage) {
    Thelp help;
    help.show();
    click(help, "Game Play");
    EXPECT_EQ(help.label_caption->text(), "Game Play");
    // Page numbers come from helpPages, not from the column's order: Game Play is 4 and Scoring is
    // 3.
    EXPECT_EQ(help.currentPage(), 4);
    click(help, "Scoring");
    EXPECT_EQ(help.label_caption->text(), "Scoring");
    EXPECT_EQ(help.currentPage(), 3);
    EXPECT_TRUE(help.findChild<QWidget*>("memo3")->isVisible());
    EXPECT_FALSE(help.findChild<QWidget*>("memo4")->isVisible());
}

TEST(Help, AboutShowsTheAboutWindowAndLeavesHelpOpen) {
    Thelp help;
    help.show();
    int abouts = 0;
    help.onAbout = [&] { ++abouts; };
    click(help, "About");
    EXPECT_EQ(abouts, 1);
    EXPECT_TRUE(help.isVisible());
    // Done only hides the dialog, so the same object can be shown again later.
    click(help, "Done");
    EXPECT_FALSE(help.isVisible());
}

TEST(Help, ReopeningKeepsThePageLastShown) {
    Thelp help;
    help.show();
    click(help, "License");
    click(help, "Done");
    // Showing again does not reset the page stack, so License, page 5, is still in front.
    help.show();
    EXPECT_EQ(help.currentPage(), 5);
    EXPECT_EQ(help.label_caption->text(), "License");
}

TEST(Help, EveryPageReadsWithoutSidewaysScrolling) {
    Thelp help;
    help.show();
    ASSERT_GE(helpPages().size(), 2u);
    // end()[-2] is the second to last page; the size check just above keeps that index in range.
    EXPECT_EQ(helpPages().end()[-2].title, "Friends") << "the pages of our own follow the others";
    EXPECT_EQ(helpPages().back().title, "Teams");
    for (const HelpPage& page : helpPages()) {
        click(help, page.title);
        auto* memo = help.findChild<QPlainTextEdit*>(QString("memo%1").arg(page.number));
        ASSERT_TRUE(memo && memo->isVisible()) << page.title.toStdString();
        EXPECT_EQ(help.label_caption->text(), page.title);
        // A maximum of 0 means the horizontal scroll bar has nothing to scroll.
        EXPECT_EQ(memo->horizontalScrollBar()->maximum(), 0) << page.title.toStdString();
    }
}

TEST(Help, EveryPageButtonCaptionFits) {
    Thelp help;
    help.show();
    for (const char* caption : {"Overview", "Connecting", "Game Play", "Scoring", "Documentation",
                                "License", "Friends", "Teams", "About", "Done"}) {
        QPushButton* b = pageButton(help, caption);
        ASSERT_TRUE(b) << caption;
        // Buttons are 106 wide from x 4, so right() is 109 and must stay left of the caption label
        // at x 118. The size hint check catches any caption that even the condensed font can't
        // fit.
        EXPECT_LE(b->sizeHint().width(), b->width()) << caption;
        EXPECT_LE(b->geometry().right(), help.label_caption->x()) << caption;
    }
}
