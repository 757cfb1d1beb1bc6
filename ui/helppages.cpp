/*
 * Holds the help texts as one vector, built on first use and shared by reference. Each entry pairs
 * a page number and title with the text that page() assembles from source lines. Entries are not
 * in page-number order (1, 2, 4, 3, 5, 9, 6), because the help window finds a page by its number
 * or title, not by its position. Their order is still the order of the help window's page stack,
 * and the window's tests check which titles come last.
 */
#include "ui/helppages.h"

namespace {

// A line that ends in a blank runs on into the next one of its paragraph: the page
// wraps its paragraphs at its own width, so no line is wider than the page.
QString page(const QString& title, std::initializer_list<const char*> lines) {
    // Every page opens with its title and one empty line; the Overview test expects the text to
    // begin "Overview\n\nQuivelo".
    QString text = title + "\n\n";
    // An iterator rather than a range-for, so the step below can look at the next line.
    for (auto l = lines.begin(); l != lines.end(); ++l) {
        // Decoded as UTF-8 because some lines hold non-ASCII characters such as → and ….
        const QString line = QString::fromUtf8(*l);
        text += line;
        // A line runs on only if it ends in a blank and a next line exists that is not empty. So
        // "…computer player. Solo " followed by "games can be played while offline." joins with no
        // line end. "darts in no particular order. " is followed by "", so it still ends its
        // paragraph.
        const bool runsOn = line.endsWith(' ') && l + 1 != lines.end() && **(l + 1) != '\0';
        if (!runsOn) text += "\n";
    }
    // Each paragraph, the last one included, ends in exactly one line end, and each empty source
    // line adds just the line end that leaves an empty line between paragraphs.
    return text;
}

}  // namespace

const std::vector<HelpPage>& helpPages() {
    // A function-local static, built once on the first call, so every caller gets the same vector.
    static const std::vector<HelpPage> pages = {
        {1, "Overview",
         page("Overview",
              {"Quivelo is a multiplayer dice game. Up to four players compete against ",
               "each other to close the board and have the highest score.", "",
               "Quivelo can be played against other players using the Vant11 Lobby.", "",
               "You may also play a solo game against one computer player. Solo ",
               "games can be played while offline."})},
        {2, "Connecting",
         page("Connecting", {"  Solo Games: To play a solo game, press the Start Game ",
                             "button. Solo games can be played while offline.", "",
                             "  Multi-Player Games using the Vant11 Gaming Community ",
                             "Lobby: please refer to the lobby for instructions."})},
        {4, "Game Play",
         page("Game Play",
              {"On your turn, you roll 12 dice.  There are four dice per dart.  When you ",
               "click on a die it will be sent to the first available dart.  The dart value it ",
               "determined by adding the four dice together. If the dart value is over 20 ",
               "then it will equal a bullseye. If the dart is 24 then the dart will be a ",
               "double bullseye.", "",
               "Clicking the Autoplace Button will automatically place all dice to the ",
               "darts in no particular order. ", "",
               "After all the darts have been filled your score will be tallied.", "",
               "Keys: Space throws the darts, A places the rest automatically, Left and ",
               "Right choose a die and Enter places it. Alt+F, Alt+O, Alt+V and Alt+H ",
               "open the menus. A click or Tab moves to the chat input; Escape there ",
               "gives the keys back to the board.", "",
               "The first person to close all the numbers and have the highest score ",
               "will win. "})},
        {3, "Scoring",
         page("Scoring", {"Every four dice make one dart. The value of the dart is the sum of its ",
                          "four dice.", "",
                          "A number must be marked 3 times to close it. After that, every further ",
                          "dart of that number scores the number for you, as long as not all the ",
                          "other players have closed it too.", "", "The Score Card",
                          "       One Dot on bottom means you have marked the number once.",
                          "       One Dot on top means you have marked the number twice.",
                          "       Two Dots mean the number is closed.", "",
                          "A player must mark all the number and have the highest score in order ",
                          "to win. "})},
        {5, "License",
         page("License", {"Quivelo is free to play. You may copy it and give it to others as long ",
                          "as it stays whole and unchanged and no money is asked for it.", "",
                          "The game comes as it is, without any warranty. The makers are not ",
                          "liable for any harm that comes from using it."})},
        {9, "Documentation",
         page("Documentation",
              {"Quivelo plays like a game of darts with dice: twelve dice make three ",
               "darts, and the card of 15 to 20 and the bull is marked and scored as ",
               "in the pub game of cricket.", "", "Version history", "",
               "2.0.10  Computer opponent Vuzi in solo games, team games, spies, ",
               "phrase buttons and the tally of games against your opponents."})},
        {6, "Friends",
         page("Friends", {"You can play with friends without the lobby: one of you hosts a game ",
                          "and the others join it. Up to four play; up to five more may join ",
                          "and watch.",
                          "",
                          "  Hosting: choose File → Host a Game…, type your name and press ",
                          "Host. The window lists the addresses of this computer under \"Others ",
                          "join your game at\"; give your friends one of them. The game closes ",
                          "and starts again as the host of a new game. When everybody has ",
                          "joined, press Start Game.",
                          "",
                          "  Joining: choose File → Join a Game…, type your name and the ",
                          "address your friend gave you and press Join. The game closes and ",
                          "starts again in your friend's game. Your name and the last address ",
                          "are offered again the next time.",
                          "",
                          "  The Play with Others button of the download window offers the ",
                          "same choice.",
                          "",
                          "  Port 7775: the game is played over TCP port 7775 of the host's ",
                          "computer, and your friends must be able to reach it there. A ",
                          "firewall on the host's computer must let connections to port 7775 ",
                          "through. Friends outside the host's own network use the address ",
                          "of the host's router, which must forward port 7775 to the host's ",
                          "computer."})},
    };
    // A reference to the static, so it stays valid for the rest of the program.
    return pages;
}
