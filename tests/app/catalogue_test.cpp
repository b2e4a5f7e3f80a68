// The window-free texts under the German catalogue of the build: what a
// musician reads is German, what a file keeps stays as the file format
// spells it.
#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/translation.h>

#include "app/translations.h"
#include "preset/preset_json.h"
#include "settings/midi_rules.h"
#include "settings/sensor_settings.h"

namespace hlv::test {
namespace {

class GermanCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseLanguage("de", HLV_LOCALE_DIR)) << "no German catalogue under " << HLV_LOCALE_DIR;
  }
  void TearDown() override { wxTranslations::Set(nullptr); }

  wxInitializer toolkit;  // the catalogue's search asks the toolkit for standard paths
};

TEST_F(GermanCatalogue, TheListsAndMessagesAreGerman) {
  EXPECT_EQ(MidiMessageItems()[MSG_PITCH_BEND_UP], "Pitchbend aufwärts");
  EXPECT_EQ(MidiChannelItems()[CHANNEL_DISABLE], "Aus");
  EXPECT_EQ(MidiCCItems()[2], "2    [Blaswandler]");
  EXPECT_EQ(MidiCCItems()[64], "64  [Sustain Ein/Aus]");
  EXPECT_EQ(MidiCCText(2), "2 [Blaswandler]");
  EXPECT_EQ(MidiChannelText(3), "Kanal 4");
  const std::array<MidiAssignment, 4> slots = {MidiAssignment{true, 0, MSG_CONTROL_CHANGE, 2},
                                               MidiAssignment{true, 0, MSG_CONTROL_CHANGE, 2}, MidiAssignment{},
                                               MidiAssignment{}};
  EXPECT_EQ(MidiConflictNote(slots, {"Breath", "Bite", "Nod", "Tilt"}, 1),
            "Breath sendet bereits CC 2 [Blaswandler] auf Kanal 1");
  EXPECT_EQ(CalibrationMessage("Nod"), "Nod: Kalibrierung erfolgreich");
  EXPECT_EQ(CalibrationHint("Nod"), "Nicken Sie jetzt durch den ganzen Bereich des Sensors");
}

TEST_F(GermanCatalogue, AReadablePresetKeepsItsEnglishNamesAndReadsThemBack) {
  PresetSlots slots = DefaultPresetSlots();
  slots[1].midiMessage = MSG_PITCH_BEND_UP;
  slots[0].midiCC = 2;
  const std::string text = WriteJsonPreset(slots, {"Breath", "Bite", "Nod", "Tilt"});
  for (const char* kept : {"\"Bending\"", "\"Decay Filter\"", "\"MIDI Channel\"", "\"Pitch Bend Up\"",
                           "\"Breath Controller\"", "\"Control Change\""}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept;
  }
  for (const char* german : {"Krümmung", "Pitchbend", "Blaswandler", "MIDI-Kanal"}) {
    EXPECT_EQ(text.find(german), std::string::npos) << german;
  }
  const JsonPresetResult read = ReadJsonPreset(text);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.slots[1].midiMessage, MSG_PITCH_BEND_UP);
  EXPECT_EQ(read.slots[0].midiCC, 2);

  // A mistake is told in German, naming the key as the file spells it.
  std::string mistaken = text;
  const std::string bending = "\"Bending\": 0";
  mistaken.replace(mistaken.find(bending), bending.size(), "\"Bending\": 300");
  const JsonPresetResult wrong = ReadJsonPreset(mistaken);
  EXPECT_EQ(wrong.error, "Slot 0: \"Bending\" ist 300, nicht in -127..127");
}

}  // namespace
}  // namespace hlv::test
