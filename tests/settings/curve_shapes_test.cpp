/*
 * Checks the built-in curve shapes twice over: by the eight numbers each one gives a sensor, and
 * by the curve that comes out of those numbers. FindShape picks a shape by name, ApplyShape lays
 * it over a sensor's settings, and TableOf turns the result into the table that the row's
 * condition examines.
 */
#include "settings/curve_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "settings/response_curve.h"

namespace {

hlv::CurveTable TableOf(const hlv::CurveParams& params) {
  hlv::SensorSettings settings;
  settings.curveParams = params;
  // The table is derived from curveParams, so it has to be updated after they are set and before
  // it is read.
  hlv::UpdateCurveTable(settings);
  return settings.curveTable;
}

// The first input at which the table reaches `output`, or -1.
int FirstInputReaching(const hlv::CurveTable& table, int output) {
  for (int i = 0; i < hlv::CURVE_POINTS; ++i) {
    if (table[i] >= output) return i;
  }
  return -1;
}

TEST(CurveShapes, EachShapeGivesItsSettingsAndItsCurveDoesWhatItsNameSays) {
  struct Row {
    const char* name;
    hlv::CurveParams settings;  // applied over a sensor with filters 7 and 9
    const char* property;
    std::function<bool(const hlv::CurveTable&)> holds;
  };
  // The order is Bending, Symmetry, Sensor Min and Max, MIDI Min and Max, Attack and Decay Filter.
  // Edges are stored at twice the table's scale: a Sensor Min of 64 is input 32, a MIDI Max of 190
  // is output 95.
  const Row rows[] = {
      {"Linear", {127, 127, 0, 254, 0, 254, 7, 9}, "output equals input",
       [](const hlv::CurveTable& t) {
         for (int i = 0; i < 128; ++i) {
           if (t[i] != i) return false;
         }
         return true;
       }},
      {"Soft", {90, 254, 0, 128, 0, 254, 7, 9}, "reaches 127 at input 64 and gives more than linear on the way",
       [](const hlv::CurveTable& t) { return FirstInputReaching(t, 127) == 64 && t[16] > 2 * 16 && t[48] > 2 * 48; }},
      {"Hard", {170, 254, 0, 254, 0, 254, 7, 9}, "gives less than half at input 64, full at 127",
       [](const hlv::CurveTable& t) { return t[64] < 32 && t[127] == 127 && t[96] < 96; }},
      {"Late start", {127, 127, 64, 254, 0, 254, 7, 9}, "silent up to input 32, then rises to 127",
       [](const hlv::CurveTable& t) { return t[32] == 0 && t[34] > 0 && t[127] == 127; }},
      {"Early full", {127, 127, 0, 190, 0, 254, 7, 9}, "reaches 127 at input 95",
       [](const hlv::CurveTable& t) { return FirstInputReaching(t, 127) == 95; }},
      {"Capped output", {127, 127, 0, 254, 0, 190, 7, 9}, "never above 95, which it reaches at 127",
       [](const hlv::CurveTable& t) { return *std::max_element(t.begin(), t.end()) == 95 && t[127] == 95; }},
      {"S-curve", {170, 127, 0, 254, 0, 254, 7, 9}, "below linear in the low half, above it in the high half, 64 in the middle",
       [](const hlv::CurveTable& t) { return t[32] < 32 && t[96] > 96 && std::abs(t[64] - 64) <= 1; }},
      {"Raised floor", {127, 127, 0, 254, 40, 254, 7, 9}, "starts at 20 and ends at 127",
       [](const hlv::CurveTable& t) { return t[0] == 20 && t[127] == 127; }},
      {"Inverted", {127, 127, 254, 0, 0, 254, 7, 9}, "falls from 127 to 0",
       [](const hlv::CurveTable& t) { return t[0] == 127 && t[127] == 0 && t[64] < t[32]; }},
  };
  ASSERT_EQ(hlv::BuiltInShapes().size(), std::size(rows)) << "every shape has its row";
  // The first six numbers occur in no row, so a setting that a shape fails to replace shows up.
  // The two filters differ, so swapping them would show as well.
  const hlv::CurveParams sensor = {1, 2, 3, 4, 5, 6, 7, 9};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const hlv::CurveShape* shape = hlv::FindShape(hlv::BuiltInShapes(), row.name);
    ASSERT_NE(shape, nullptr);
    const hlv::CurveParams applied = hlv::ApplyShape(*shape, sensor);
    EXPECT_EQ(applied, row.settings);
    EXPECT_TRUE(row.holds(TableOf(applied))) << row.property;
  }
}

TEST(CurveShapes, AUsersShapeGivesAllEightAndNamesMatchWithoutCase) {
  const std::vector<hlv::CurveShape> mine = {{"My Sax", {10, 20, 30, 40, 50, 60, 70, 80}, false}};
  const hlv::CurveShape* shape = hlv::FindShape(mine, "my sax");
  ASSERT_NE(shape, nullptr);
  // With keepsFilters false the shape's own 70 and 80 replace the sensor's filters 7 and 9.
  EXPECT_EQ(hlv::ApplyShape(*shape, {1, 2, 3, 4, 5, 6, 7, 9}), shape->params);
  // The whole name has to match; a part of it finds nothing.
  EXPECT_EQ(hlv::FindShape(mine, "sax"), nullptr);
}

}  // namespace
