// Grid spacing of the plot's axes.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "plot/grid_step.h"

namespace {

TEST(GridStep, Table) {
  struct Case {
    float range, preferred;
    int span, minSpacing;
    float expected;
  };
  const Case cases[] = {
      {1, 0.1f, 418, 30, 0.1f},  {1, 0.1f, 300, 30, 0.1f},  {1, 0.1f, 299, 30, 0.2f},
      {1, 0.1f, 150, 30, 0.2f},  {1, 0.1f, 149, 30, 0.3f},  {1, 0.1f, 100, 10, 0.1f},
      {1, 0, 418, 30, 0.1f},     {1, 0, 418, 10, 0.05f},    {100, 0, 418, 30, 10},
      {0.74f, 0, 418, 30, 0.1f}, {50, 0, 418, 10, 2},       {0.001f, 0, 418, 30, 0.0001f},
      {0, 0, 418, 30, 0.1f},     // no range counts as 1
      {1, 0, 0, 30, 0.5f},       // no pixels count as 100
      {1, -1, 418, 30, 0.1f},    // a negative preference means automatic
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range << " " << c.preferred << " " << c.span << " " << c.minSpacing);
    EXPECT_FLOAT_EQ(hlv::GridStep(c.range, c.preferred, c.span, c.minSpacing), c.expected);
  }
  // A tiny preferred step over a huge range gives a wide-enough multiple
  // without counting up to it.
  const float huge = hlv::GridStep(1e30f, 1e-30f, 400, 30);
  EXPECT_TRUE(std::isfinite(huge));
  EXPECT_GE(400.0 * huge / 1e30, 30 * 0.999999);
  EXPECT_LT(400.0 * huge / 1e30, 30 * 1.000001);
}

TEST(TickText, AsManyDecimalsAsTheStepNeeds) {
  struct Case {
    double value, step;
    const char* shown;
  };
  const Case cases[] = {
      {127, 16, "127"},     {64.0000038, 16.0000005, "64"},  // a float step times 127 is still whole
      {0.3, 0.1, "0.3"},    {0.25, 0.25, "0.25"},        {1, 0.25, "1.00"},
      {-1e-9, 0.1, "0.0"},  {-0.5, 0.5, "-0.5"},         {2000, 500, "2000"},
      {3.4, 0, "3"},        {3.4, NAN, "3"},  // no usable step counts as 1
      {NAN, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " step " << c.step);
    EXPECT_EQ(hlv::TickText(c.value, c.step), c.shown);
  }
}

// A German desktop writes numbers with a comma; the axis keeps the point, and
// a hair below zero still shows no sign.
TEST(TickText, KeepsThePointUnderALocaleWithADecimalComma) {
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  // Linux's name for it, then the two that Windows knows.
  bool german = false;
  for (const char* name : {"de_DE.UTF-8", "de-DE", "German_Germany"})
    german = german || std::setlocale(LC_NUMERIC, name) != nullptr;
  const std::string point = std::localeconv()->decimal_point;
  const std::string shown[] = {hlv::TickText(0.25, 0.25), hlv::TickText(-1e-9, 0.1)};
  std::setlocale(LC_NUMERIC, before.c_str());
  ASSERT_TRUE(german) << "the German locale is not installed";
  ASSERT_EQ(point, ",");
  EXPECT_EQ(shown[0], "0.25");
  EXPECT_EQ(shown[1], "0.0");
}

}  // namespace
