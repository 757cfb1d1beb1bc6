/*
 * Builds the help dialog by hand at fixed positions: a caption label, a QStackedWidget with one
 * read-only QPlainTextEdit per entry of helpPages(), and a column of flat green-on-black buttons.
 * Each page is named memo plus its number and carries that number as its "page" property. That is
 * how SelButton1Click finds a page and how currentPage reports it. Page buttons look up their page
 * number by title, About calls onAbout, and Done only hides the dialog, so the page in front
 * survives a reopen.
 */
#include "ui/thelp.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "ui/helppages.h"

namespace {

QPushButton* pageButton(QWidget* parent, const QString& caption, int top) {
    auto* b = new QPushButton(caption, parent);
    b->setFlat(true);
    // 106 wide from x 4 ends at x 109, clear of the caption and pages that start at x 118.
    b->setGeometry(4, top, 106, 24);
    // The narrow cut of the face, so "Documentation" fits the column whole.
    QFont f("DejaVu Sans", 10, QFont::Bold);
    f.setStretch(QFont::Condensed);
    b->setFont(f);
    b->setStyleSheet(
        "QPushButton { color: rgb(0,200,0); background: black; border: none;"
        " text-align: left; padding-left: 2px; }"
        "QPushButton:hover { color: rgb(0,255,0); }");
    return b;
}

}  // namespace

Thelp::Thelp(QWidget* parent) : QDialog(parent) {
    setObjectName("help");
    setWindowTitle("Quivelo - Help");
    setFixedSize(475, 403);
    // Non-modal, so the game window stays usable while help is open.
    setModal(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    label_caption = new QLabel("Overview", this);
    label_caption->setObjectName("label_caption");
    label_caption->setGeometry(118, 6, 350, 22);
    label_caption->setStyleSheet("color: rgb(0,200,0); font-weight: bold; font-size: 12pt;");

    pages_ = new QStackedWidget(this);
    pages_->setGeometry(118, 32, 350, 364);
    for (const HelpPage& p : helpPages()) {
        auto* memo = new QPlainTextEdit(p.text, pages_);
        memo->setObjectName(QString("memo%1").arg(p.number));
        memo->setReadOnly(true);
        // Paragraphs wrap at the page's width, so nothing needs a sideways scroll.
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo->setWordWrapMode(QTextOption::WordWrap);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setStyleSheet("background: white; color: black; font-size: 8pt;");
        // currentPage reads this number back from whichever page is in front.
        memo->setProperty("page", p.number);
        pages_->addWidget(memo);
    }

    // Buttons are 24 high and 28 apart from y 8, so the eight page buttons run from y 8 to 204 and
    // About lands at 232; Done is pinned near the bottom at 370.
    int top = 8;
    for (const char* caption : {"Overview", "Connecting", "Game Play", "Scoring", "Documentation",
                                "License", "Friends", "Teams"}) {
        int number = 0;
        // Found by title, so the column's order need not follow either the page numbers or the
        // vector's order.
        for (const HelpPage& p : helpPages())
            if (p.title == caption) number = p.number;
        QPushButton* b = pageButton(this, caption, top);
        // "SelButton_" plus the caption with its blanks removed, e.g. "SelButton_Game Play"
        // becomes SelButton_GamePlay.
        b->setObjectName(QString("SelButton_%1").arg(caption).remove(' '));
        connect(b, &QPushButton::clicked, this,
                [this, number, caption] { SelButton1Click(number, caption); });
        top += 28;
    }
    QPushButton* about = pageButton(this, "About", top);
    about->setObjectName("SelButton7");
    connect(about, &QPushButton::clicked, this, [this] {
        if (onAbout) onAbout();
    });
    QPushButton* done = pageButton(this, "Done", 370);
    done->setObjectName("SelButton8");
    connect(done, &QPushButton::clicked, this, &QDialog::hide);

    // Chosen before the window is ever shown, so a new dialog opens on Overview, page 1.
    SelButton1Click(1, "Overview");
}

void Thelp::SelButton1Click(int page, const QString& caption) {
    // findChild searches all descendants, which reaches the pages held inside the stack.
    pages_->setCurrentWidget(findChild<QWidget*>(QString("memo%1").arg(page)));
    label_caption->setText(caption);
}

int Thelp::currentPage() const {
    return pages_->currentWidget()->property("page").toInt();
}
