// The dice scatter at panel sizes the window never shows: taller, much wider, odd,
// and too small for twelve dice.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "client/dicescatter.h"

namespace {

constexpr int kDie = 32;

std::array<DieSpot, 12> roll(int width, int height, std::mt19937& gen) {
    auto randomBelow = [&gen](int n) { return int(gen() % unsigned(n < 1 ? 1 : n)); };
    std::array<DieSpot, 12> spots;
    for (int die = 1; die <= 12; ++die)
        spots[size_t(die - 1)] = scatterDie(die, width, height, kDie, randomBelow);
    return spots;
}

bool inside(const DieSpot& s, int width, int height) {
    return s.left >= 0 && s.top >= 0 && s.left + kDie <= width && s.top + kDie <= height;
}

bool apart(const DieSpot& a, const DieSpot& b) {
    return a.left + kDie <= b.left || b.left + kDie <= a.left || a.top + kDie <= b.top ||
           b.top + kDie <= a.top;
}

}  // namespace

TEST(DiceScatter, EveryPanelThatHoldsTwelveDiceGetsThemWholeAndApart) {
    std::mt19937 gen(7);
    // The window's panel, a little larger, very wide, tall, and just large enough.
    const std::pair<int, int> sizes[] = {{386, 267}, {387, 268}, {1900, 267}, {640, 900},
                                         {300, 120}, {160, 96},  {170, 110}};
    for (auto [width, height] : sizes) {
        bool moved = false;
        const std::array<DieSpot, 12> first = roll(width, height, gen);
        for (int n = 0; n < 300; ++n) {
            const std::array<DieSpot, 12> s = roll(width, height, gen);
            for (size_t i = 0; i < 12; ++i) {
                ASSERT_TRUE(inside(s[i], width, height))
                    << width << "x" << height << " die " << i + 1;
                for (size_t j = 0; j < i; ++j)
                    ASSERT_TRUE(apart(s[i], s[j]))
                        << width << "x" << height << " dice " << j + 1 << " and " << i + 1;
                moved |= s[i].left != first[i].left || s[i].top != first[i].top;
            }
        }
        EXPECT_TRUE(moved || width < 386) << width << "x" << height << " is no scatter";
    }
}

TEST(DiceScatter, APanelTooSmallForTwelveStillHoldsEveryDie) {
    std::mt19937 gen(11);
    for (auto [width, height] : {std::pair{120, 60}, {40, 400}, {32, 32}}) {
        for (const DieSpot& s : roll(width, height, gen))
            EXPECT_TRUE(inside(s, width, height)) << width << "x" << height;
    }
    for (const DieSpot& s : roll(10, 10, gen))
        EXPECT_TRUE(s.left == 0 && s.top == 0) << "a panel smaller than a die";
}
