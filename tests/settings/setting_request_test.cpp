/*
 * Checks how a setting request is read from text and passed on to a running window. SettingByName
 * and SettingValue turn a name and a value into stored numbers, and ResolveSensor finds the slot.
 * EncodeHandOff and DecodeHandOff carry the request as one text, in which the sensor is still the
 * word the user gave.
 */
#include "settings/setting_request.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingRequest, NamesAndValuesAsTheCommandLineGivesThem) {
  // An empty stored means the value is refused. Bending is stored 127 higher than shown, so -87
  // becomes 40; an edge is doubled, so 127 becomes 254 and 254 is out of range; 25% of 254 is
  // 63.5, rounded to 64. Case, spaces, hyphens and underscores in a name make no difference.
  const struct {
    const char* name;
    const char* value;
    int setting;
    std::optional<int> stored;
  } cases[] = {
      // The curve settings on the window's scales, stored as the controller's numbers.
      {"Bending", "-87", hlv::PARAM_BENDING, 40},
      {"Bending", "40", hlv::PARAM_BENDING, 167},
      {"sensor-min", "127", hlv::PARAM_SENSOR_MIN, 254},
      {"symmetry", "25%", hlv::PARAM_SYMMETRY, 64},
      {"DECAY_FILTER", "0", hlv::PARAM_DECAY_FILTER, 0},
      {"Bending", "128", hlv::PARAM_BENDING, std::nullopt},
      {"midi max", "254", hlv::PARAM_MIDI_MAX, std::nullopt},
      {"Bending", "4x", hlv::PARAM_BENDING, std::nullopt},
      {"midi-channel", "1", hlv::SETTING_MIDI_CHANNEL, 0},
      {"channel", "16", hlv::SETTING_MIDI_CHANNEL, 15},
      {"channel", "Disable", hlv::SETTING_MIDI_CHANNEL, hlv::CHANNEL_DISABLE},
      {"channel", "0", hlv::SETTING_MIDI_CHANNEL, std::nullopt},
      {"message", "pitch-bend-up", hlv::SETTING_MIDI_MESSAGE, hlv::MSG_PITCH_BEND_UP},
      {"MIDI Message", "Note On", hlv::SETTING_MIDI_MESSAGE, std::nullopt},
      {"cc", "127", hlv::SETTING_MIDI_CC, 127},
      {"cc", "128", hlv::SETTING_MIDI_CC, std::nullopt},
      {"loudness", "3", -1, std::nullopt},
      {"device option", "3", -1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value);
    const int setting = hlv::SettingByName(c.name);
    EXPECT_EQ(setting, c.setting);
    // With -1 there is no setting whose scale could be used to read the value.
    if (setting >= 0) {
      EXPECT_EQ(hlv::SettingValue(setting, c.value), c.stored);
    }
  }
}

TEST(SettingRequest, ASensorIsNamedByItsNumberOrItsNameAmongThePresentOnes) {
  // Slot 3 has a name but is absent, and slot 1 has an empty name, which an empty request must not
  // match.
  const hlv::MidiSensorNames names = {"Breath", "", "Nod", "Tilt"};
  const std::array<bool, hlv::SENSOR_SLOTS> present = {true, false, true, false};
  EXPECT_EQ(hlv::ResolveSensor("0", names, present), 0);
  EXPECT_EQ(hlv::ResolveSensor("nod", names, present), 2);
  EXPECT_EQ(hlv::ResolveSensor("1", names, present), -1) << "absent";
  EXPECT_EQ(hlv::ResolveSensor("Tilt", names, present), -1) << "absent";
  EXPECT_EQ(hlv::ResolveSensor("4", names, present), -1);
  EXPECT_EQ(hlv::ResolveSensor("", names, present), -1);
}

TEST(SettingRequest, WhatIsHandedToTheWindowReadsBackTheSame) {
  // kind is left alone, which makes this a Set request.
  hlv::SettingRequest set;
  set.sensor = "Breath";
  set.setting = hlv::SETTING_MIDI_CHANNEL;
  set.value = hlv::CHANNEL_DISABLE;
  const std::string text = hlv::EncodeHandOff(set);
  EXPECT_TRUE(hlv::IsHandedRequest(text));
  const auto back = hlv::DecodeHandOff(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, hlv::SettingRequest::Kind::Set);
  EXPECT_EQ(back->sensor, "Breath");
  EXPECT_EQ(back->setting, hlv::SETTING_MIDI_CHANNEL);
  EXPECT_EQ(back->value, hlv::CHANNEL_DISABLE);

  hlv::SettingRequest shape;
  shape.kind = hlv::SettingRequest::Kind::Shape;
  shape.sensor = "2";
  shape.shape = "Late start";
  const auto shapeBack = hlv::DecodeHandOff(hlv::EncodeHandOff(shape));
  ASSERT_TRUE(shapeBack);
  EXPECT_EQ(shapeBack->shape, "Late start");

  // The marker counts just at the start of the text, so a file path that contains it further on is
  // still a path.
  EXPECT_FALSE(hlv::IsHandedRequest("/home/ann/hlvctl:x.hlv"));
  // In turn: a value out of range, an unknown setting number, an empty sensor, a shape request
  // without its shape, and an unknown kind.
  for (const char* bad : {"hlvctl:set\nBreath\n0\n300", "hlvctl:set\nBreath\n99\n1", "hlvctl:set\n\n0\n1",
                          "hlvctl:shape\nBreath", "hlvctl:wipe\n0"}) {
    EXPECT_FALSE(hlv::DecodeHandOff(bad)) << bad;
  }
}

}  // namespace
