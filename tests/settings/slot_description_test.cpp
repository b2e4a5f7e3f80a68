#include "settings/slot_description.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace hlv;

TEST(SlotDescription, EverySettingHasAUniqueKeyAnExplanationAndRanges) {
  std::set<std::string> keys;
  for (int i = 0; i < SLOT_SETTINGS; ++i) {
    const SlotSettingDescription& d = DescriptionOf(i);
    SCOPED_TRACE(d.label);
    EXPECT_TRUE(keys.insert(d.presetKey).second) << "preset keys are unique";
    EXPECT_GT(std::string(d.explanation).size(), 20u);
    EXPECT_LT(d.rawMin, d.rawMax);
    EXPECT_LT(d.scale.shownMin, d.scale.shownMax);
  }
}

// What a person reads for the values a controller or a preset may hold.
TEST(SlotDescription, ShowsEachRawValueOnItsSettingsScale) {
  const struct {
    int setting;
    int raw;
    int shown;
    const char* withUnit;
    double exact;
  } cases[] = {
      {SETTING_BENDING, 127, 0, "0", 0},  // a straight line
      {SETTING_BENDING, 0, -127, "-127", -127},
      {SETTING_BENDING, 254, 127, "127", 127},
      {SETTING_SYMMETRY, 127, 50, "50%", 50},
      {SETTING_SYMMETRY, 128, 50, "50%", 12800.0 / 254},  // between two shown numbers: the nearer
      {SETTING_SYMMETRY, 254, 100, "100%", 100},
      {SETTING_SENSOR_MIN, 0, 0, "0", 0},
      {SETTING_SENSOR_MAX, 253, 126, "126", 126},  // acts as 252
      {SETTING_MIDI_MAX, 254, 127, "127", 127},
      {SETTING_MIDI_MAX, 201, 100, "100", 100},  // acts as 200
      {SETTING_ATTACK_FILTER, 0, 0, "0%", 0},
      {SETTING_DECAY_FILTER, 254, 100, "100%", 100},
      {SETTING_MIDI_CHANNEL, 0, 1, "1", 1},
      {SETTING_MIDI_CHANNEL, CHANNEL_DISABLE, 17, "17", 17},
      {SETTING_MIDI_CC, 127, 127, "127", 127},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(DescriptionOf(c.setting).label) + " " + std::to_string(c.raw));
    EXPECT_EQ(ShownValue(c.setting, c.raw), c.shown);
    EXPECT_EQ(ShownTextWithUnit(c.setting, c.raw), c.withUnit);
    EXPECT_DOUBLE_EQ(ExactShownValue(c.setting, c.raw), c.exact);
  }
}

// Every shown number stands for its own raw value and reads back as itself,
// so each step of a slider on the shown scale changes what is sent and what
// is read; and the scale keeps the order of the raw values.
TEST(SlotDescription, EveryShownNumberHasItsOwnRawValueInOrder) {
  for (int i = 0; i < SLOT_SETTINGS; ++i) {
    const SlotSettingDescription& d = DescriptionOf(i);
    SCOPED_TRACE(d.label);
    EXPECT_EQ(ShownValue(i, d.rawMin), d.scale.shownMin);
    EXPECT_EQ(ShownValue(i, d.rawMax), d.scale.shownMax);
    int lastRaw = d.rawMin - 1;
    for (int shown = d.scale.shownMin; shown <= d.scale.shownMax; ++shown) {
      const int raw = RawValue(i, shown);
      ASSERT_GT(raw, lastRaw) << "shown " << shown;
      ASSERT_LE(raw, d.rawMax);
      ASSERT_EQ(ShownValue(i, raw), shown);
      lastRaw = raw;
    }
    for (int raw = d.rawMin + 1; raw <= d.rawMax; ++raw) ASSERT_LE(ShownValue(i, raw - 1), ShownValue(i, raw));
  }
}

TEST(SlotDescription, DefaultsAreShownExactly) {
  for (int j = 0; j < CURVE_PARAMS; ++j) {
    SCOPED_TRACE(curveParamNames[std::size_t(j)]);
    const int raw = sensitivityDefaults[std::size_t(j)];
    EXPECT_EQ(RawValue(j, ShownValue(j, raw)), raw);
  }
}

TEST(SlotDescription, ReadsATypedNumberOnTheShownScale) {
  const struct {
    int setting;
    const char* text;
    std::optional<int> raw;
  } cases[] = {
      {SETTING_BENDING, "-12", 115},
      {SETTING_BENDING, "+12", 139},
      {SETTING_BENDING, " 0 ", 127},
      {SETTING_BENDING, "128", std::nullopt},
      {SETTING_SYMMETRY, "50", 127},
      {SETTING_SYMMETRY, "50 %", 127},
      {SETTING_SYMMETRY, "-5", std::nullopt},  // no sign where nothing is negative
      {SETTING_SYMMETRY, "101", std::nullopt},
      {SETTING_MIDI_MAX, "127", 254},
      {SETTING_MIDI_MAX, "100", 200},
      {SETTING_MIDI_MAX, "128", std::nullopt},
      {SETTING_MIDI_MIN, "", std::nullopt},
      {SETTING_MIDI_MIN, "1.5", std::nullopt},
      {SETTING_MIDI_MIN, "0012", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(DescriptionOf(c.setting).label) + " \"" + c.text + "\"");
    EXPECT_EQ(RawValueFromText(c.setting, c.text), c.raw);
  }
}

}  // namespace
