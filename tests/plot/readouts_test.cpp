#include "plot/readouts.h"

#include <gtest/gtest.h>

namespace hlv {
namespace {

// A fraction of 0.5 already rounds up, and point 126 with fraction 1 gives 127, the last input.
TEST(LiveInput, RoundsTheCursorToTheNearestInputWithinTheCurve) {
  EXPECT_EQ(LiveInput({10, 0.49f, 0}), 10);
  EXPECT_EQ(LiveInput({10, 0.5f, 0}), 11);
  EXPECT_EQ(LiveInput({127, 0, 0}), 127);
  EXPECT_EQ(LiveInput({126, 1.0f, 0}), 127);
}

// A curve that rises from 20 to 100 and stays there: the output read is the
// one where the marker sits, never beyond the curve's range.
TEST(LiveOutput, IsTheReportedValueOnTheCurveAndTheCurvesEndBeyondIt) {
  CurveTable table{};
  for (int i = 0; i < CURVE_POINTS; ++i) table[std::size_t(i)] = i < 20 ? 20 : i > 100 ? 100 : i;
  const struct {
    unsigned reported;
    int output;
  } cases[] = {{64, 64}, {20, 20}, {100, 100}, {0, 20}, {120, 100}, {254, 100}, {255, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    EXPECT_EQ(LiveOutput(table, FindLiveCursor(table, c.reported)), c.output);
  }
  // Between two entries of a steep part: the value itself.
  CurveTable steep{};
  for (int i = 0; i < CURVE_POINTS; ++i) steep[std::size_t(i)] = i < 64 ? 0 : 127;
  EXPECT_EQ(LiveOutput(steep, FindLiveCursor(steep, 90)), 90);
}

// A missing reading becomes a dash in the readout but "no live value" in the description.
TEST(Readouts, LiveHoverAndDescriptionTexts) {
  EXPECT_EQ(LiveReadoutText("Breath", LiveReading{64, 80}), "Breath 64 \u2192 80");
  EXPECT_EQ(LiveReadoutText("Bite", std::nullopt), "Bite \u2013");
  EXPECT_EQ(HoverReadoutText(64, {{"Breath", 80}, {"Tilt", 3}}), "Input 64: Breath \u2192 80, Tilt \u2192 3");
  EXPECT_EQ(PlotDescriptionText({{"Breath", LiveReading{64, 80}}, {"Bite", std::nullopt}, {"Tilt", std::nullopt}}),
            "Response curves of Breath, Bite and Tilt, MIDI output 0 to 127 against sensor input 0 to 127. "
            "Breath: input 64 gives output 80. Bite: no live value. Tilt: no live value.");
  EXPECT_EQ(PlotDescriptionText({}), "Response curves: none.");
}

}  // namespace
}  // namespace hlv
