// quivelo-tally: shows, compresses and decompresses tally files.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "tally/lzrw1.h"
#include "tally/stringgrid.h"
#include "tally/tallystore.h"

namespace {

// A container says how much it holds; one that says more than this is refused
// before anything is written, however little it really holds.
constexpr std::int64_t kMaxDecompressed = 64 << 20;

constexpr const char* kUsage =
    "usage: quivelo-tally show FILE          prints a tally file's games, wins and losses\n"
    "       quivelo-tally compress IN OUT    packs a plain tally grid into a tally file\n"
    "       quivelo-tally decompress IN OUT  unpacks a tally file into its plain grid (64 MiB at "
    "most)\n"
    "options: --help, --version\n";

// A column or row past the grid's end reads as an empty string, so a short grid prints blanks.
std::string cellOf(const tally::StringGrid& grid, int col, int row) {
    if (col >= grid.colCount() || row >= grid.rowCount()) return "";
    return grid.cell(col, row);
}

// A string as wide as `width` or wider comes back whole, never cut. For example, padLeft("42", 5)
// gives "   42".
std::string padLeft(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string padRight(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// Row 0 holds the totals in columns 1 to 3. Each later row is one opponent: the name in column 0,
// then eight counts, four under Total and four under Session, matching the two passes over the
// heads.
void printTally(const tally::StringGrid& grid) {
    std::cout << "Total Games: " << cellOf(grid, 1, 0) << "\n"
              << "Your Wins:   " << cellOf(grid, 2, 0) << "\n"
              << "Dbl Bulls:   " << cellOf(grid, 3, 0) << "\n";
    if (grid.rowCount() < 2) {
        std::cout << "\nNo opponents are tallied.\n";
        return;
    }
    // The name column is at least 8 wide, the length of "Opponent", and grows to fit the longest
    // name.
    std::size_t nameWidth = 8;
    for (int row = 1; row < grid.rowCount(); ++row) {
        nameWidth = std::max(nameWidth, cellOf(grid, 0, row).size());
    }
    const std::vector<std::string> heads = {"Games", "His Wins", "Your Wins", "Neither"};
    // A group is four 11-wide columns, 44 characters. Padding "  Total" to 44 puts "  Session"
    // over the second group.
    const std::size_t groupWidth = 4 * 11;
    std::cout << "\n"
              << padRight("", nameWidth) << padRight("  Total", groupWidth) << "  Session\n"
              << padRight("Opponent", nameWidth);
    for (int group = 0; group < 2; ++group) {
        for (const std::string& head : heads)
            std::cout << padLeft(head, 11);
    }
    std::cout << "\n";
    for (int row = 1; row < grid.rowCount(); ++row) {
        std::cout << padRight(cellOf(grid, 0, row), nameWidth);
        for (int col = 1; col <= 8; ++col)
            std::cout << padLeft(cellOf(grid, col, row), 11);
        std::cout << "\n";
    }
}

int show(const std::string& path) {
    // The window's own reading, so the tool refuses what the window refuses.
    printTally(tally::TallyStore::readGrid(path));
    return 0;
}

// MaxSize hands kMaxDecompressed to the compressor. Caption is printed whichever way the file
// went. An exception thrown here reaches main's catch, which prints it and returns 1.
int convert(bool compress, const std::string& in, const std::string& out) {
    tally::Tlzrw1 compressor;
    compressor.CompressMode = tally::TCompressMode::Fast;
    compressor.InputFile = in;
    compressor.OutputFile = out;
    compressor.MaxSize = kMaxDecompressed;
    if (compress) {
        compressor.Compress();
    } else {
        compressor.Decompress();
    }
    std::cout << compressor.Caption << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto end = commandline::check("quivelo-tally", kUsage, argc, argv)) return *end;
    std::vector<std::string> args(argv + 1, argv + argc);
    // A leading "--" is dropped, so a file whose name starts with a dash can still be named.
    if (!args.empty() && args[0] == "--") args.erase(args.begin());
    try {
        if (args.size() == 2 && args[0] == "show") return show(args[1]);
        if (args.size() == 3 && args[0] == "compress") return convert(true, args[1], args[2]);
        if (args.size() == 3 && args[0] == "decompress") return convert(false, args[1], args[2]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    // Any other command or argument count prints the usage to stderr and returns 2.
    std::cerr << kUsage;
    return 2;
}
