#pragma once

#include <functional>

// Where a rolled die lies on the dice panel: the top left corner of its picture.
struct DieSpot {
    int left = 0;
    int top = 0;
};

// Scatters die 1 to 12 over the right-hand part of a panel of this size. Each die
// keeps to an area of its own, so no two dice ever overlap, and lies at random
// within it; randomBelow(n) gives 0 to n - 1.
DieSpot scatterDie(int die, int panelWidth, int panelHeight, int dieSize,
                   const std::function<int(int)>& randomBelow);

// The row die 1 to 12 lies in, 0 at the top: the dice are read row by row.
int scatterRow(int die);
