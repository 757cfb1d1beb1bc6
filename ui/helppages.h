#pragma once

#include <QString>
#include <vector>

// The texts of the help pages, by page number: a title line, an empty line, then
// one line for each paragraph.
struct HelpPage {
    int number;
    QString title;
    QString text;
};

const std::vector<HelpPage>& helpPages();
