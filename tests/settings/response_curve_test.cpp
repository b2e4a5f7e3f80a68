/*
 * Compares computed response curves with exact tables of 128 integers. TableFor() runs the
 * production steps, parameters to float points to integers, while ExpandTable() unpacks the short
 * text that states the expected result. Two further tests look at the float points themselves: the
 * default line, and slider values that must act in pairs.
 */
#include "settings/response_curve.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using hlv::CURVE_POINTS;
using hlv::CurveParams;
using hlv::CurveTable;

// Expands a compact table: "5" one value, "127x61" a value repeated, "0..127"
// or "127..0" a run stepping by one.
CurveTable ExpandTable(const std::string& text) {
  // Tokens are split by hand, so "0x61" means the value 0 sixty-one times and not a hexadecimal
  // number.
  std::vector<int> values;
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    const auto range = token.find("..");
    const auto repeat = token.find('x');
    if (range != std::string::npos) {
      const int from = std::stoi(token.substr(0, range));
      const int to = std::stoi(token.substr(range + 2));
      const int step = to >= from ? 1 : -1;
      // Both ends belong to the run, so the loop stops one step past the last value: "127..0"
      // counts down and ends when v reaches -1.
      for (int v = from; v != to + step; v += step) values.push_back(v);
    } else if (repeat != std::string::npos) {
      values.insert(values.end(), std::stoi(token.substr(repeat + 1)), std::stoi(token.substr(0, repeat)));
    } else {
      values.push_back(std::stoi(token));
    }
  }
  // A wrong count is a typing error in the expected text. It fails the test but does not stop it,
  // so the copy below is bounded by both sizes.
  EXPECT_EQ(values.size(), static_cast<std::size_t>(CURVE_POINTS)) << "table text: " << text;
  CurveTable table{};
  for (std::size_t i = 0; i < values.size() && i < table.size(); ++i) table[i] = values[i];
  return table;
}

CurveTable TableFor(const CurveParams& params) {
  float x[CURVE_POINTS];
  float y[CURVE_POINTS];
  // Both arrays must be supplied, though the table is made from y alone.
  hlv::ComputeResponseCurve(params, x, y);
  CurveTable table{};
  hlv::ComputeCurveTable(y, table);
  return table;
}

struct CurveCase {
  const char* name;
  CurveParams params;  // bending, symmetry, sensorMin, sensorMax, midiMin, midiMax, filters
  const char* table;
};

// Slider values are halved onto the 0..127 grid. A sensorMax of 253 acts as 252, which is point
// 126: point 63 then comes to 63 / 126 * 127 = 63.5 and is stored as 64, so 63 is skipped, and
// point 127 stays at the top. In the empty window both edges are at point 50, which still gives 0;
// the step starts at 51.
const CurveCase CURVE_CASES[] = {
    {"defaults are the identity", {127, 127, 0, 254, 0, 254, 0, 0}, "0..127"},
    {"filters play no part", {127, 127, 0, 254, 0, 254, 200, 17}, "0..127"},
    {"bending 254: steep S around the middle", {254, 127, 0, 254, 0, 254, 0, 0},
     "0x61 1 6 29 98 121 126 127x61"},
    {"bending 0: only the end points reach 0 and 127", {0, 127, 0, 254, 0, 254, 0, 0},
     "0 61 61 62x10 63x51 64x51 65x10 66 66 127"},
    {"symmetry 0 moves the inflection to the start", {254, 0, 0, 254, 0, 254, 0, 0},
     "0 70 101 116 122 125 126 127x121"},
    {"empty sensor window is a step", {127, 127, 100, 100, 0, 254, 0, 0}, "0x51 127x77"},
    {"inverted sensor window falls", {127, 127, 200, 50, 0, 254, 0, 0},
     "127x26 125 124 122 120 119 117 115 113 112 110 108 107 105 103 102 100 98 97 95 93 91 "
     "90 88 86 85 83 81 80 78 76 75 73 71 69 68 66 64 63 61 59 58 56 54 52 51 49 47 46 44 42 "
     "41 39 37 36 34 32 30 29 27 25 24 22 20 19 17 15 14 12 10 8 7 5 3 2 0x28"},
    {"midiMin above midiMax falls", {127, 127, 0, 254, 254, 0, 0, 0}, "127..0"},
    {"odd sensorMax acts as the even value below", {127, 127, 0, 253, 0, 254, 0, 0},
     "0..62 64..127 127"},
    {"odd edges everywhere", {127, 127, 1, 253, 1, 253, 0, 0}, "0..126 126"},
};

TEST(ResponseCurve, TablesComeOutExactly) {
  for (const CurveCase& c : CURVE_CASES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TableFor(c.params), ExpandTable(c.table));
  }
}

TEST(ResponseCurve, DefaultsGiveStraightLineOnTheUnitGrid) {
  float x[CURVE_POINTS];
  float y[CURVE_POINTS];
  hlv::ComputeResponseCurve(hlv::sensitivityDefaults, x, y);
  for (int i = 0; i < CURVE_POINTS; ++i) {
    // x must be the very float that this division yields, while y may differ from it by a few
    // units in the last place.
    EXPECT_EQ(x[i], static_cast<float>(i / 127.0)) << "i = " << i;
    EXPECT_FLOAT_EQ(y[i], x[i]) << "i = " << i;
  }
}

// Window edges sit on the 0..127 grid, so each odd slider value must give
// exactly the curve of the even value below it, for every edge.
TEST(ResponseCurve, OddEdgeBehavesAsEvenBelow) {
  const int edges[] = {hlv::PARAM_SENSOR_MIN, hlv::PARAM_SENSOR_MAX, hlv::PARAM_MIDI_MIN,
                       hlv::PARAM_MIDI_MAX};
  for (int edge : edges) {
    for (int odd = 1; odd < hlv::SLIDER_MAX; odd += 2) {
      // Bending and symmetry are off centre, so the curve is not a plain line. As an edge moves it
      // also passes its partner: sensorMin 221 against 220, with sensorMax at 220, compares empty
      // windows.
      CurveParams oddParams = {200, 90, 40, 220, 10, 240, 0, 0};
      CurveParams evenParams = oddParams;
      oddParams[edge] = odd;
      evenParams[edge] = odd - 1;
      float xo[CURVE_POINTS], yo[CURVE_POINTS], xe[CURVE_POINTS], ye[CURVE_POINTS];
      hlv::ComputeResponseCurve(oddParams, xo, yo);
      hlv::ComputeResponseCurve(evenParams, xe, ye);
      for (int i = 0; i < CURVE_POINTS; ++i) {
        ASSERT_EQ(yo[i], ye[i]) << "edge " << edge << " value " << odd << " point " << i;
      }
    }
  }
}

}  // namespace
