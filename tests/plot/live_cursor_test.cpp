#include "plot/live_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace hlv {
namespace {

CurveTable MakeTable(const std::function<int(int)>& entry) {
  CurveTable table{};
  for (int k = 0; k < CURVE_POINTS; ++k) table[k] = entry(k);
  return table;
}

// Three 0s, then T[k] = k, then two 127s: flat start ends at 2, flat end
// begins at 126, with gaps of 3 (0 -> 3) and 2 (125 -> 127) at the joins.
const CurveTable rising = MakeTable([](int k) { return k <= 2 ? 0 : k >= 126 ? 127 : k; });
const CurveTable flat40 = MakeTable([](int) { return 40; });
const CurveTable flat0 = MakeTable([](int) { return 0; });
// 100 up to index 3, falling by 3 to 10 at index 33, 10 from there on.
const CurveTable falling =
    MakeTable([](int k) { return k <= 3 ? 100 : k >= 33 ? 10 : 100 - 3 * (k - 3); });
const CurveTable identity = MakeTable([](int k) { return k; });

struct Case {
  std::string name;
  const CurveTable* table;
  unsigned value;
  int pointIndex;
  float fraction;
  int timeoutMs;
};

constexpr int EDGE = CURSOR_TIMEOUT_EDGE_MS;
constexpr int CURVE = CURSOR_TIMEOUT_CURVE_MS;

TEST(FindLiveCursor, InvertsTheCurveTable) {
  const std::vector<Case> cases = {
      // Rising: the flat ends put the marker on their inner edge.
      {"rising 0 on last of the leading 0s", &rising, 0, 2, 0, EDGE},
      {"rising 127 on first of the trailing 127s", &rising, 127, 126, 0, EDGE},
      {"rising beyond the top", &rising, 255, 126, 0, EDGE},
      {"rising inside the first gap", &rising, 1, 2, 1.0f / 3, CURVE},
      {"rising inside the last gap", &rising, 126, 125, 0.5f, CURVE},
      {"rising exact entry ends the segment before it", &rising, 60, 59, 1, CURVE},
      {"identity 64", &identity, 64, 63, 1, CURVE},
      {"identity 0 on point 0", &identity, 0, 0, 0, EDGE},
      // Flat: at or below the level on point 0, above it on point 127.
      {"flat below", &flat40, 0, 0, 0, EDGE},
      {"flat at the level", &flat40, 40, 0, 0, EDGE},
      {"flat above", &flat40, 41, 127, 0, EDGE},
      {"flat above, largest byte", &flat40, 255, 127, 0, EDGE},
      {"flat 0 at 0", &flat0, 0, 0, 0, EDGE},
      {"flat 0 above", &flat0, 1, 127, 0, EDGE},
      // Falling: the low end is the flat end at 33, the high end the flat start at 3.
      {"falling at the low end", &falling, 10, 33, 0, EDGE},
      {"falling below the low end", &falling, 5, 33, 0, EDGE},
      {"falling at the high start", &falling, 100, 3, 0, EDGE},
      {"falling above the high start", &falling, 120, 3, 0, EDGE},
      {"falling between 52 and 49", &falling, 50, 19, 2.0f / 3, CURVE},
      {"falling on an entry", &falling, 97, 3, 1, CURVE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LiveCursor got = FindLiveCursor(*c.table, c.value);
    EXPECT_EQ(got.pointIndex, c.pointIndex);
    EXPECT_NEAR(got.fraction, c.fraction, 1e-6);
    EXPECT_EQ(got.timeoutMs, c.timeoutMs);
  }
}

// Whatever the value, a rising or falling table must give a point of the
// curve where interpolation reproduces that value (or the edge it clamps to).
TEST(FindLiveCursor, EveryByteLandsWhereTheCurveProducesIt) {
  for (const CurveTable* table : {&rising, &falling, &identity}) {
    const int lo = std::min((*table)[0], (*table)[127]);
    const int hi = std::max((*table)[0], (*table)[127]);
    for (unsigned value = 0; value <= 255; ++value) {
      SCOPED_TRACE(value);
      const LiveCursor got = FindLiveCursor(*table, value);
      ASSERT_GE(got.pointIndex, 0);
      ASSERT_LE(got.pointIndex, 127);
      ASSERT_GE(got.fraction, 0.0f);
      ASSERT_LE(got.fraction, 1.0f);
      const int a = (*table)[got.pointIndex];
      const int b = got.fraction == 0 ? a : (*table)[got.pointIndex + 1];
      const double reached = a + (b - a) * double(got.fraction);
      const double wanted = std::clamp<double>(value, lo, hi);
      EXPECT_NEAR(reached, wanted, 1e-4);
      EXPECT_EQ(got.timeoutMs, (int(value) <= lo || int(value) >= hi) ? EDGE : CURVE);
    }
  }
}

}  // namespace
}  // namespace hlv
