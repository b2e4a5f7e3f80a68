#include "plot/readouts.h"

#include <gtest/gtest.h>

namespace hlv {
namespace {

TEST(SliderValueText, MidiWindowShowsTheMidiValueOthersThePosition) {
  struct Case {
    int param, position;
    const char* text;
  } cases[] = {
      {PARAM_MIDI_MIN, 0, "0"},     {PARAM_MIDI_MIN, 254, "127"}, {PARAM_MIDI_MAX, 253, "126"},
      {PARAM_MIDI_MAX, 127, "63"},  {PARAM_BENDING, 254, "254"},  {PARAM_SENSOR_MAX, 253, "253"},
      {PARAM_DECAY_FILTER, 0, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SliderValueText(c.param, c.position), c.text) << c.param << " at " << c.position;
  }
}

TEST(SliderPositionFromText, AValueTypedOnTheLabelsScaleGivesThePositionThatShowsIt) {
  struct Case {
    int param;
    const char* typed;
    std::optional<int> position;
  } cases[] = {
      {PARAM_BENDING, "40", 40},          {PARAM_BENDING, " 254 ", 254},   {PARAM_BENDING, "255", std::nullopt},
      {PARAM_MIDI_MAX, "100", 200},       {PARAM_MIDI_MIN, "127", 254},    {PARAM_MIDI_MAX, "128", std::nullopt},
      {PARAM_SENSOR_MIN, "-1", std::nullopt}, {PARAM_SENSOR_MIN, "4.5", std::nullopt},
      {PARAM_DECAY_FILTER, "", std::nullopt}, {PARAM_DECAY_FILTER, "0x10", std::nullopt},
      {PARAM_ATTACK_FILTER, "007", 7},
  };
  for (const Case& c : cases) {
    const std::optional<int> position = SliderPositionFromText(c.param, c.typed);
    EXPECT_EQ(position, c.position) << c.param << " typed \"" << c.typed << "\"";
    if (position) {
      EXPECT_EQ(SliderValueMeaning(c.param, *position), std::stoi(c.typed));
    }
  }
  EXPECT_EQ(SliderValueMax(PARAM_MIDI_MIN), 127);
  EXPECT_EQ(SliderValueMax(PARAM_SYMMETRY), 254);
}

TEST(LiveInput, RoundsTheCursorToTheNearestInputWithinTheCurve) {
  EXPECT_EQ(LiveInput({10, 0.49f, 0}), 10);
  EXPECT_EQ(LiveInput({10, 0.5f, 0}), 11);
  EXPECT_EQ(LiveInput({127, 0, 0}), 127);
  EXPECT_EQ(LiveInput({126, 1.0f, 0}), 127);
}

TEST(Readouts, LiveHoverAndDescriptionTexts) {
  EXPECT_EQ(LiveReadoutText("Breath", LiveReading{64, 80}), "Breath 64 \u2192 80");
  EXPECT_EQ(LiveReadoutText("Bite", std::nullopt), "Bite \u2013");
  EXPECT_EQ(HoverReadoutText(64, {{"Breath", 80}, {"Tilt", 3}}), "Input 64: Breath \u2192 80, Tilt \u2192 3");
  EXPECT_EQ(PlotDescriptionText({{"Breath", LiveReading{64, 80}}, {"Bite", std::nullopt}, {"Tilt", std::nullopt}}),
            "Response curves of Breath, Bite and Tilt, MIDI output 0 to 127 against sensor input 0 to 127. "
            "Breath: input 64 gives output 80. Bite: no live value. Tilt: no live value.");
  EXPECT_EQ(PlotDescriptionText({}), "Response curves: none.");
  EXPECT_EQ(FilterNoteText("Nod", 0, 0), "Nod: no filter, the output follows the curve at once.");
  EXPECT_EQ(FilterNoteText("Nod", 0, 12),
            "Nod: Attack Filter 0 and Decay Filter 12 smooth the output over time, which the curve does not show.");
}

}  // namespace
}  // namespace hlv
