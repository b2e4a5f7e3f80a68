/*
 * Tests how edits made in the window are merged into the settings read back from a controller.
 * SettingEdits records which settings of which slot were edited; LayEditsOver takes just those
 * from the window, UndoClashingMidiEdits withdraws an edited MIDI assignment that would collide
 * with another slot's, and EditsSentMessage words what was sent. These tests share ControllerSetup
 * as the read-back state and kNames as the sensor names. The last test is separate: it pins the
 * table that decides what to ask on quitting.
 */
#include "device/setting_edits.h"

#include <gtest/gtest.h>

#include "device/upload.h"

namespace {

using Settings = std::array<hlv::SensorSettings, hlv::SENSOR_SLOTS>;
// Indexed by slot, so the messages below name slot 0 "Breath" and slot 3 "Tilt".
const hlv::MidiSensorNames kNames = {"Breath", "Bite", "Nod", "Tilt"};

// What a controller holds: a stored setup unlike the window's defaults.
Settings ControllerSetup() {
  Settings settings;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    settings[s] = hlv::DefaultSensorSettings(s);
    settings[s].sensorName = kNames[s];
    // These are stored bytes, not the values shown to the user. Bending is shown less 127, so 58
    // reads as -69, and MIDI Max is halved, so 240 reads as 120. The message test depends on both.
    settings[s].curveParams = {58, 214, 3, 150, 10, 240, 7, 9};
    // Stored channels count from 0: slot 1 holds 1 and is reported as MIDI Channel 2. A channel
    // per slot also means that no two slots clash until a test makes them.
    settings[s].midiChannel = s;
    settings[s].deviceOption = 4;
  }
  return settings;
}

TEST(SettingEdits, OnlyTheEditedSettingsComeFromTheWindow) {
  hlv::SlotValues window = hlv::DefaultSlotValues(0);
  window.curveParams[hlv::PARAM_BENDING] = 40;
  window.midiCC = 74;
  window.midiChannel = 9;

  struct Case {
    const char* name;
    std::vector<int> marked;  // settings of slot 0
    int bending, cc, channel;
  };
  // With only bending marked, the window's 40 replaces 58, while its CC 74 and channel 9 are left
  // out and the result keeps 2 and 0.
  const Case cases[] = {
      {"nothing edited: the controller's", {}, 58, 2, 0},
      {"bending", {hlv::PARAM_BENDING}, 40, 2, 0},
      {"bending and CC", {hlv::PARAM_BENDING, hlv::SETTING_MIDI_CC}, 40, 74, 0},
      {"channel", {hlv::SETTING_MIDI_CHANNEL}, 58, 2, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hlv::SettingEdits edits;
    for (int setting : c.marked) edits.Mark(0, setting);
    edits.Mark(1, hlv::PARAM_SYMMETRY);  // another slot's edit stays out of slot 0
    hlv::SensorSettings merged = ControllerSetup()[0];
    merged.sensorName = "Blow";
    hlv::LayEditsOver(0, window, edits, merged);
    EXPECT_EQ(merged.curveParams[hlv::PARAM_BENDING], c.bending);
    // Symmetry is marked for slot 1 only, so 214 survives here only if marks are kept per slot.
    EXPECT_EQ(merged.curveParams[hlv::PARAM_SYMMETRY], 214);
    EXPECT_EQ(merged.curveParams[hlv::PARAM_SENSOR_MAX], 150);
    EXPECT_EQ(merged.midiCC, c.cc);
    EXPECT_EQ(merged.midiChannel, c.channel);
    EXPECT_EQ(merged.deviceOption, 4);
    EXPECT_EQ(merged.sensorName, "Blow") << "the identity stays the controller's";
  }
}

TEST(SettingEdits, MarkingCoversTheCurveOrEverythingAndClearForgets) {
  hlv::SettingEdits edits;
  Settings setup = ControllerSetup();
  EXPECT_FALSE(edits.AnyPresent(setup));
  edits.MarkCurve(2);
  for (int j = 0; j < hlv::CURVE_PARAMS; ++j) EXPECT_TRUE(edits.Has(2, j));
  EXPECT_FALSE(edits.Has(2, hlv::SETTING_MIDI_CC));
  // Presence is taken from the settings passed in, not from the edits, so the same marks can count
  // for one setup and not for another.
  setup[2].present = false;
  EXPECT_FALSE(edits.AnyPresent(setup)) << "an absent slot's edits send nothing";
  edits.MarkAll();
  for (int setting = 0; setting < hlv::SLOT_SETTINGS; ++setting) EXPECT_TRUE(edits.Has(3, setting));
  edits.Clear();
  EXPECT_FALSE(edits.Has(3, hlv::SETTING_DEVICE_OPTION));
  edits.Mark(4, 0);  // out of range: ignored
  edits.Mark(0, hlv::SLOT_SETTINGS);
  // A fresh setup has slot 2 present again, so the result shows that neither the cleared marks nor
  // the two out-of-range ones were recorded.
  EXPECT_FALSE(edits.AnyPresent(ControllerSetup()));
}

TEST(SettingEdits, TheMessageNamesEachEditWithTheValueSent) {
  struct Mark {
    int slot, setting;
  };
  struct Case {
    std::vector<Mark> marks;
    std::string message;
  };
  // The cases cover the wording for one edit ("was"), two (joined by "and", "were"), three (a
  // comma, then "and") and none (an empty message).
  const Case cases[] = {
      {{{0, hlv::PARAM_BENDING}}, "Breath Bending -69 was sent; the other settings are the controller's"},
      {{{0, hlv::PARAM_BENDING}, {0, hlv::PARAM_MIDI_MAX}, {1, hlv::SETTING_MIDI_CHANNEL}},
       "Breath Bending -69, MIDI Max 120 and Bite MIDI Channel 2 were sent; the other settings are the controller's"},
      {{{2, hlv::SETTING_MIDI_CC}, {3, hlv::SETTING_MIDI_MESSAGE}},
       "Nod MIDI CC 2 [Breath Controller] and Tilt MIDI Message Control Change were sent; the other settings are "
       "the controller's"},
      {{{3, hlv::SETTING_MIDI_CHANNEL}}, "Tilt MIDI Channel Disable was sent; the other settings are the controller's"},
      {{}, ""},
  };
  Settings sent = ControllerSetup();
  // CC 2 brings out the controller name in brackets, and the disabled channel below must read
  // "Disable" instead of a number.
  sent[2].midiCC = 2;
  sent[3].midiChannel = hlv::CHANNEL_DISABLE;
  for (const Case& c : cases) {
    hlv::SettingEdits edits;
    for (const Mark& m : c.marks) edits.Mark(m.slot, m.setting);
    EXPECT_EQ(hlv::EditsSentMessage(sent, edits, kNames), c.message);
  }
  hlv::SettingEdits onAbsent;
  onAbsent.Mark(1, hlv::PARAM_BENDING);
  sent[1].present = false;
  EXPECT_EQ(hlv::EditsSentMessage(sent, onAbsent, kNames), "") << "an absent slot sends nothing";
  hlv::SettingEdits all;
  all.MarkAll();
  // Slot 1 is still absent here, yet marking everything gives the fixed text and not a list of
  // edits.
  EXPECT_EQ(hlv::EditsSentMessage(sent, all, kNames), hlv::UNSENT_SETTINGS_SENT_MESSAGE) << "a whole preset";
}

TEST(SettingEdits, AnEditedAssignmentThatWouldClashTakesTheControllersBack) {
  const Settings readBack = ControllerSetup();  // slot s on channel s+1
  Settings merged = readBack;
  hlv::SettingEdits edits;
  // Breath moved to channel 2 with Bite's CC: Bite sends CC 1 on channel 2.
  merged[0].midiChannel = 1;
  // The CC is changed but not marked. The undo must still restore it, because channel and CC form
  // one assignment and go back together.
  merged[0].midiCC = merged[1].midiCC;
  edits.Mark(0, hlv::SETTING_MIDI_CHANNEL);
  edits.Mark(0, hlv::PARAM_BENDING);
  // Nod's edit clashes with nothing.
  merged[2].midiCC = 90;
  edits.Mark(2, hlv::SETTING_MIDI_CC);

  const auto undone = hlv::UndoClashingMidiEdits(readBack, edits, merged);
  EXPECT_EQ(undone, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(merged[0].midiChannel, 0);
  EXPECT_EQ(merged[0].midiCC, readBack[0].midiCC);
  EXPECT_FALSE(edits.Has(0, hlv::SETTING_MIDI_CHANNEL));
  EXPECT_TRUE(edits.Has(0, hlv::PARAM_BENDING)) << "the slot's other edits stay";
  EXPECT_EQ(merged[2].midiCC, 90);
  EXPECT_TRUE(edits.Has(2, hlv::SETTING_MIDI_CC));
}

TEST(QuitQuestion, AsksOnlyWhenSomethingIsUnstored) {
  struct Case {
    bool connected, unsent, unstored, inPreset;
    hlv::QuitQuestion question;
  };
  // While connected, anything unsent or unstored asks to store, even if a preset holds it. While
  // disconnected, only unsent values that are in no preset raise a question.
  const Case cases[] = {
      {true, false, false, false, hlv::QuitQuestion::None},
      {true, false, true, false, hlv::QuitQuestion::Store},  // uploaded, calibrated or loaded
      {true, true, false, false, hlv::QuitQuestion::Store},  // an upload on its way
      {true, true, false, true, hlv::QuitQuestion::Store},   // a preset the controller cannot keep yet
      {false, true, false, false, hlv::QuitQuestion::NeverReached},
      {false, true, false, true, hlv::QuitQuestion::None},    // the preset file keeps them
      {false, false, false, false, hlv::QuitQuestion::None},  // unplugging already lost it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.connected << c.unsent << c.unstored << c.inPreset);
    EXPECT_EQ(hlv::QuitQuestionFor(c.connected, c.unsent, c.unstored, c.inPreset), c.question);
  }
}

}  // namespace
