// Choosing MIDI assignments in the combo boxes: refused changes are undone
// with their message, accepted ones are stored and uploaded, and the combos
// that do not apply are switched off.
#include "preset/preset_file.h"
#include "settings/midi_rules.h"
#include "main_window_fixture.h"
#include "ui/control_help.h"
#include "ui/native_widgets_ui.h"

namespace uitest {
namespace {

const std::string kRule =
    " sensor. No two sensors must be set to the same combination of MIDI Channel, Message or CCs";

enum Kind { CHANNEL = ID_MIDI_CHANNEL, MESSAGE = ID_MIDI_MESSAGE, CC = ID_MIDI_CC };

int& Stored(MidiMainFrame& frame, Kind kind, int slot) {
  hlv::SensorSettings& s = frame.settings[slot];
  return kind == CHANNEL ? s.midiChannel : kind == MESSAGE ? s.midiMessage : s.midiCC;
}

using MidiTest = MainWindowTest;

struct Step {
  Kind kind;
  int slot;
  int index;
  // The lines a refusal logs: the refusal, then who holds the combination.
  // None: the change is accepted.
  std::vector<std::string> refusal;
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

// Without a controller all four sensors are present as "Breath", "Bite",
// "Nod" and "Tilt", on channel 1 with Control Change 2, 1, 12 and 13.
TEST_F(MidiTest, ConflictingChoicesAreRefusedAndUndone) {
  const Scenario scenarios[] = {
      {"same controller number",
       {{CC, 1, 2,
         {"Failed changing MIDI CC for Bite" + kRule, "Breath already sends CC 2 [Breath Controller] on channel 1"}}}},
      {"two pitch bends",
       {{MESSAGE, 0, hlv::MSG_PITCH_BEND_UP, {}},
        {MESSAGE, 1, hlv::MSG_PITCH_BEND_DOWN,
         {"Failed changing MIDI Message for Bite" + kRule, "Breath already sends Pitch Bend Up on channel 1"}},
        {CHANNEL, 1, 4, {}},
        {MESSAGE, 1, hlv::MSG_PITCH_BEND_DOWN, {}}}},
      {"channel brings two streams together",
       {{CHANNEL, 3, 1, {}},
        {CC, 3, 2, {}},
        {CHANNEL, 3, 0,
         {"Failed changing MIDI Channel for Tilt" + kRule,
          "Breath already sends CC 2 [Breath Controller] on channel 1"}}}},
      {"aftertouch",
       {{MESSAGE, 0, hlv::MSG_AFTERTOUCH, {}},
        {CC, 1, 2, {}},  // Control Change beside Aftertouch
        {MESSAGE, 2, hlv::MSG_AFTERTOUCH,
         {"Failed changing MIDI Message for Nod" + kRule, "Breath already sends Aftertouch on channel 1"}}}},
      {"disabled sensors never clash", {{CHANNEL, 0, 16, {}}, {CHANNEL, 1, 16, {}}, {CC, 1, 2, {}}}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    Open();
    frame->SetTitle(PresetTitle("m"));
    for (const Step& step : scenario.steps) {
      SCOPED_TRACE(testing::Message() << "combo " << step.kind << " of slot " << step.slot << " to " << step.index);
      const int before = Stored(*frame, step.kind, step.slot);
      const bool accepted = step.refusal.empty();
      frame->uploadTimer.Stop();
      const size_t mark = MessageCount();

      Choose(step.kind, step.slot, step.index);

      const int now = accepted ? step.index : before;
      EXPECT_EQ(Combo(step.kind, step.slot)->GetSelection(), now);
      EXPECT_EQ(Stored(*frame, step.kind, step.slot), now);
      EXPECT_EQ(ArmedFor(frame->uploadTimer), accepted ? hlv::UPLOAD_DELAY_MS : 0);
      if (accepted) {
        EXPECT_TRUE(Messages(mark).empty());
      } else {
        EXPECT_EQ(Messages(mark), step.refusal);
      }
      // A MIDI change never marks the title.
      EXPECT_EQ(frame->GetTitle(), PresetTitle("m"));
    }
    Close();
  }
}

TEST_F(MidiTest, CombosThatDoNotApplyAreSwitchedOff) {
  struct Case {
    Kind kind;
    int index;
    bool messageOn, ccOn;
  };
  const Case cases[] = {
      {CHANNEL, 16, false, false},  // "Disable"
      {CHANNEL, 9, true, true},
      {MESSAGE, hlv::MSG_AFTERTOUCH, true, false},
      {MESSAGE, hlv::MSG_PITCH_BEND_BOTH, true, false},
      {CC, 64, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "combo " << c.kind << " to " << c.index);
    Open();
    const int slot = 2;
    UpdateUI();
    ASSERT_TRUE(Combo(MESSAGE, slot)->IsThisEnabled());
    ASSERT_TRUE(Combo(CC, slot)->IsThisEnabled());
    Choose(c.kind, slot, c.index);
    ASSERT_EQ(Stored(*frame, c.kind, slot), c.index);
    UpdateUI();
    EXPECT_TRUE(Combo(CHANNEL, slot)->IsThisEnabled());
    EXPECT_EQ(Combo(MESSAGE, slot)->IsThisEnabled(), c.messageOn);
    EXPECT_EQ(Combo(CC, slot)->IsThisEnabled(), c.ccOn);
    // A switched-off combo keeps showing its value; the other pages are untouched.
    EXPECT_EQ(Combo(CC, slot)->GetSelection(), c.kind == CC ? c.index : 12);
    EXPECT_TRUE(Combo(CC, 1)->IsThisEnabled());
    Close();
  }
}

// A conflict the controller stored is not the user's doing, but it blocks
// every change until it is gone; the message names the first combo checked.
TEST_F(MidiTest, StoredConflictRefusesEveryChange) {
  auto device = bus->AddController(21, 0x0500, "Aero Breath", "/dev/hidraw2");
  auto slots = FourSlots();
  slots[1].midiReply = "02 00 00 09 00 00 00 00  # CC 2 on channel 1, like slot 0";
  ScriptConnection(*device, slots, false);
  Open();
  ASSERT_TRUE(frame->device);

  const std::vector<std::string> refusal = {"Failed changing MIDI Channel for Blow" + kRule,
                                            "Blow and Lip already clash on channel 1"};
  struct Change {
    Kind kind;
    int slot, index, stored;
  };
  for (const Change& change : {Change{CC, 3, 50, 13}, Change{CHANNEL, 1, 5, 0}}) {
    SCOPED_TRACE(testing::Message() << "combo " << change.kind << " of slot " << change.slot);
    const size_t mark = MessageCount();
    Choose(change.kind, change.slot, change.index);
    EXPECT_EQ(Messages(mark), refusal);
    EXPECT_EQ(Combo(change.kind, change.slot)->GetSelection(), change.stored);
    EXPECT_EQ(Stored(*frame, change.kind, change.slot), change.stored);
    EXPECT_FALSE(frame->uploadTimer.IsRunning());
  }
}

// Each "MIDI CC" combo's tooltip tells, after the combo's explanation, the
// numbers the other sensors use, and follows every change: a choice, a
// connection's names and presence, a preset. A screen reader reads the same
// text as the combo's description. The entries and the text each combo shows
// stay the plain list's.
TEST_F(MidiTest, CCTooltipsTellTheNumbersOtherSensorsUse) {
  Open();
  const std::string explanation = hlv::SettingHelp(hlv::SETTING_MIDI_CC);
  // The line after the explanation.
  auto tip = [this, &explanation](int slot) {
    const std::string text = Combo(CC, slot)->GetToolTipText().utf8_string();
    EXPECT_EQ(text.substr(0, explanation.size()), explanation) << slot;
#ifdef __WXGTK__
    EXPECT_EQ(native::AccessibleDescription(Combo(CC, slot)).utf8_string(), text) << slot;
#endif
    return text.size() > explanation.size() + 1 ? text.substr(explanation.size() + 1) : std::string();
  };
  auto shown = [this](int slot) { return Combo(CC, slot)->GetValue().utf8_string(); };
  auto expectPlainEntries = [this] {
    for (int s = 0; s < kSlots; ++s) {
      EXPECT_EQ(Combo(CC, s)->GetString(2), "2    [Breath Controller]") << s;
      EXPECT_EQ(Combo(CC, s)->GetString(40), "40") << s;
      EXPECT_EQ(Combo(CC, s)->GetString(64), "64  [Sustain On/Off]") << s;
    }
  };
  EXPECT_EQ(tip(1), "Other sensors use 2 (Breath), 12 (Nod), 13 (Tilt)");
  EXPECT_EQ(tip(0), "Other sensors use 1 (Bite), 12 (Nod), 13 (Tilt)") << "a sensor's own number is left out";

  Choose(CC, 0, 40);
  ASSERT_EQ(frame->settings[0].midiCC, 40);
  EXPECT_EQ(tip(1), "Other sensors use 12 (Nod), 13 (Tilt), 40 (Breath)");
  // Another sensor on another channel shares the number.
  Choose(CHANNEL, 3, 5);
  Choose(CC, 3, 40);
  EXPECT_EQ(frame->settings[3].midiCC, 40);
  EXPECT_EQ(shown(3), "40");
  EXPECT_EQ(tip(1), "Other sensors use 12 (Nod), 40 (Breath, Tilt)");
  EXPECT_EQ(tip(3), "Other sensors use 1 (Bite), 12 (Nod), 40 (Breath)");
  Choose(MESSAGE, 3, hlv::MSG_AFTERTOUCH);
  EXPECT_EQ(tip(0), "Other sensors use 1 (Bite), 12 (Nod)");
  Choose(CHANNEL, 1, hlv::CHANNEL_DISABLE);
  Choose(CHANNEL, 2, hlv::CHANNEL_DISABLE);
  EXPECT_EQ(tip(0), "") << "no other sensor sends a controller number";
  expectPlainEntries();
  Close();

  // The controller's names, and nothing from an absent slot.
  NewBus();
  auto device = bus->AddController(21, 0x0500, "Aero Breath", "/dev/hidraw2");
  auto slots = FourSlots();
  slots[3].present = false;
  ScriptConnection(*device, slots, false);
  Open();
  ASSERT_TRUE(frame->device);
  EXPECT_EQ(tip(1), "Other sensors use 2 (Blow), 12 (Nodder)");
  EXPECT_EQ(shown(1), "1    [Modulation Wheel]");

  // A loaded preset's numbers.
  hlv::PresetSlots preset = hlv::DefaultPresetSlots();
  preset[0].midiCC = 64;
  const std::string path = home + "/sustain.hlv";
  ASSERT_TRUE(hlv::WritePresetFile(path, preset, hlv::DefaultSensorNames()));
  frame->LoadPresetFile(path);
  ASSERT_EQ(frame->settings[0].midiCC, 64);
  EXPECT_EQ(tip(1), "Other sensors use 12 (Nodder), 64 (Blow)");
  EXPECT_EQ(shown(0), "64  [Sustain On/Off]");
  expectPlainEntries();
}

}  // namespace
}  // namespace uitest
