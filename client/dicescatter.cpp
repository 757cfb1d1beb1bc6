#include "client/dicescatter.h"

#include <algorithm>
#include <array>

namespace {

// Each die has a column factor and a band; they order the dice within their rows.
constexpr std::array<int, 12> kColumnFactor = {6, 4, 5, 1, 2, 8, 3, 6, 7, 7, 5, 2};
constexpr std::array<bool, 12> kUpperBand = {true, false, true, false, true,  false,
                                             true, false, true, false, false, false};
constexpr int kRows = 3;

// Clear of the dart columns and their value labels on the left, of the turn text
// on top, and of the panel's edges.
constexpr int kLeft = 136, kTop = 6, kRight = 4, kBottom = 4;

struct Cell {
    int row = 0;
    int index = 0;  // within the row, left to right
    int count = 0;  // cells in the row
};

// The upper band's dice share the top row; the lower band's take the two rows
// below in turn, so neighbouring columns land in different rows.
constexpr std::array<Cell, 12> buildCells() {
    int upper = 0;
    for (bool b : kUpperBand)
        upper += b;
    const int lower = 12 - upper;
    std::array<Cell, 12> cells{};
    for (size_t i = 0; i < 12; ++i) {
        int rank = 0;
        for (size_t j = 0; j < 12; ++j)
            rank += kUpperBand[j] == kUpperBand[i] && kColumnFactor[j] < kColumnFactor[i];
        if (kUpperBand[i])
            cells[i] = {0, rank, upper};
        else
            cells[i] = {1 + rank % 2, rank / 2, rank % 2 == 0 ? (lower + 1) / 2 : lower / 2};
    }
    return cells;
}
constexpr std::array<Cell, 12> kCells = buildCells();

// A place in [low, high) for a die of this size, at random where there is room.
int jitter(int low, int high, int size, const std::function<int(int)>& randomBelow) {
    return low + randomBelow(std::max(1, high - low - size + 1));
}

}  // namespace

DieSpot scatterDie(int die, int panelWidth, int panelHeight, int dieSize,
                   const std::function<int(int)>& randomBelow) {
    const int x0 = kLeft, y0 = kTop;
    const int width = panelWidth - kRight - x0, height = panelHeight - kBottom - y0;
    const Cell& c = kCells[size_t(std::clamp(die, 1, 12) - 1)];
    const int left = jitter(x0 + c.index * width / c.count, x0 + (c.index + 1) * width / c.count,
                            dieSize, randomBelow);
    const int top = jitter(y0 + c.row * height / kRows, y0 + (c.row + 1) * height / kRows, dieSize,
                           randomBelow);
    // The window's smallest panel holds every cell; a smaller one would still keep
    // the dice inside.
    return {std::max(0, std::min(left, panelWidth - dieSize)),
            std::max(0, std::min(top, panelHeight - dieSize))};
}

int scatterRow(int die) {
    return kCells[size_t(std::clamp(die, 1, 12) - 1)].row;
}
