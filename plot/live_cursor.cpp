/*
 * Trims equal entries off both ends of the table, tells a rising curve from a falling or flat one
 * by the two edge values left, then scans between them for the segment that encloses the value.
 */
#include "plot/live_cursor.h"

namespace hlv {

LiveCursor FindLiveCursor(const CurveTable& table, unsigned value) {
  auto t = [&table](int k) { return static_cast<unsigned>(table[k]); };
  constexpr int last = CURVE_POINTS - 1;

  int i = 0;  // end of the flat start
  while (i < last && t(i) == t(i + 1)) ++i;
  int j = last;  // beginning of the flat end
  while (j > 0 && t(j) == t(j - 1)) --j;

  auto between = [&](int k) {
    const double fraction = (double(value) - t(k)) / (double(t(k + 1)) - t(k));
    return LiveCursor{k, static_cast<float>(fraction), CURSOR_TIMEOUT_CURVE_MS};
  };

  if (t(j) > t(i)) {  // rising
    if (value <= t(i)) return {i, 0, CURSOR_TIMEOUT_EDGE_MS};
    if (value >= t(j)) return {j, 0, CURSOR_TIMEOUT_EDGE_MS};
    int k = i;
    while (k < j && t(k + 1) < value) ++k;
    // Here t(k) < value <= t(k + 1), so the division in between() is never by zero; entries 10 and
    // 20 with value 15 give 0.5.
    return between(k);
  }
  // Falling or flat.
  if (value <= t(j)) return {j, 0, CURSOR_TIMEOUT_EDGE_MS};
  if (value >= t(i)) return {i, 0, CURSOR_TIMEOUT_EDGE_MS};
  int k = i;
  while (k < j && t(k + 1) > value) ++k;
  return between(k);
}

}  // namespace hlv
