// The dice scatter at panel sizes the window never shows: tall, just large enough
// for twelve dice, and too small for them.
#include <gtest/gtest.h>

#include <QRect>
#include <random>

#include "client/dicescatter.h"

TEST(DiceScatter, DiceStayApartWhereTheyFitAndInsideWhereTheyDoNot) {
    std::mt19937 gen(7);
    auto randomBelow = [&gen](int n) { return int(gen() % unsigned(n)); };
    const struct {
        int width, height;
        bool fits;
    } panels[] = {
        {640, 900, true}, {300, 120, true}, {160, 96, true}, {120, 60, false}, {40, 400, false}};
    for (const auto& p : panels)
        for (int roll = 0; roll < 200; ++roll) {
            QRect dice[12];
            for (int i = 0; i < 12; ++i) {
                const DieSpot s = scatterDie(i + 1, p.width, p.height, 32, randomBelow);
                dice[i] = QRect(s.left, s.top, 32, 32);
                ASSERT_TRUE(QRect(0, 0, p.width, p.height).contains(dice[i]))
                    << p.width << "x" << p.height;
                for (int j = 0; j < i && p.fits; ++j)
                    ASSERT_FALSE(dice[i].intersects(dice[j])) << p.width << "x" << p.height;
            }
        }
}
