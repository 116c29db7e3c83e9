/*
 * Checks how ClickCounter numbers successive presses from button, position and a millisecond time:
 * 1 for a single press, 2 for a double. The parameterised suite varies only the second press
 * against one fixed first press, while the plain tests cover longer runs, time wrap, zero values
 * and Reset. Each test builds its own counter, so no press carries over.
 */
#include "platform/x11/ClickCounter.h"

#include <gtest/gtest.h>

using iplug::x11::ClickCounter;

namespace {

struct SecondPress {
  const char* name;
  int button, x, y;
  uint32_t timeMs;
  int expected;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter.
void PrintTo(const SecondPress& c, std::ostream* os) { *os << c.name; }

// First press: left button at (100, 100), time 1000.
class SecondPressOfAPair : public ::testing::TestWithParam<SecondPress> {};

TEST_P(SecondPressOfAPair, CountsAsDoubleOnlyWhenSameButtonSoonAndNear)
{
  const SecondPress& c = GetParam();
  ClickCounter counter;
  ASSERT_EQ(counter.Press(1, 100, 100, 1000), 1);
  EXPECT_EQ(counter.Press(c.button, c.x, c.y, c.timeMs), c.expected) << c.name;
}

// Both limits are inclusive, and each axis is judged alone: (104, 96) is about 5.7 px away
// diagonally, yet still expects 2.
INSTANTIATE_TEST_SUITE_P(Cases, SecondPressOfAPair,
                         ::testing::Values(SecondPress{"same place, 100 ms later", 1, 100, 100, 1100, 2},
                                           SecondPress{"400 ms later", 1, 100, 100, 1400, 2},
                                           SecondPress{"401 ms later", 1, 100, 100, 1401, 1},
                                           SecondPress{"4 px off on both axes", 1, 104, 96, 1100, 2},
                                           SecondPress{"5 px off horizontally", 1, 105, 100, 1100, 1},
                                           SecondPress{"5 px off vertically", 1, 100, 95, 1100, 1},
                                           SecondPress{"other button", 3, 100, 100, 1100, 1}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ClickCounter, ThirdPressStartsANewRun)
{
  ClickCounter counter;
  EXPECT_EQ(counter.Press(1, 10, 10, 0), 1);
  EXPECT_EQ(counter.Press(1, 10, 10, 100), 2);
  // A double uses up its pair, so this press counts 1 and the one at 300 pairs with it.
  EXPECT_EQ(counter.Press(1, 10, 10, 200), 1);
  EXPECT_EQ(counter.Press(1, 10, 10, 300), 2);
}

TEST(ClickCounter, ServerTimeWrapKeepsDoubleClicks)
{
  ClickCounter counter;
  EXPECT_EQ(counter.Press(1, 10, 10, 0xFFFFFF00u), 1);
  // Unsigned 32-bit subtraction gives 0x10 - 0xFFFFFF00 = 0x110.
  EXPECT_EQ(counter.Press(1, 10, 10, 0x00000010u), 2); // 272 ms later across the wrap
}

TEST(ClickCounter, FirstPressEverIsSingleEvenAtTimeZero)
{
  ClickCounter counter;
  EXPECT_EQ(counter.Press(1, 0, 0, 0), 1);
}

TEST(ClickCounter, ResetForgetsThePendingClick)
{
  ClickCounter counter;
  counter.Press(1, 10, 10, 0);
  counter.Reset();
  // Without the Reset, 50 ms at the same place would give 2.
  EXPECT_EQ(counter.Press(1, 10, 10, 50), 1);
}

} // namespace
