/*
 * Checks the text form in which a sensor's settings are copied and pasted. FormatSnippet writes a
 * header and one setting per line on the scales the window shows, and ParseSnippet reads it back
 * to the stored numbers. The header decides the scale: one without a version means that the
 * numbers are the controller's own. On failure the parser returns nothing and fills in a
 * SnippetProblem.
 */
#include "settings/settings_snippet.h"

#include <gtest/gtest.h>

namespace {

// On the shown scales: Bending -69, Symmetry 84%, edges 1, 75, 5, 120,
// filters 3% and 4%.
const hlv::CurveParams kCurve = {58, 213, 2, 150, 10, 240, 8, 10};

// From kCurve: Bending is 58 - 127 = -69, edges are halved, and the others are percentages of 254.
// 213 gives 83.9, shown as 84%, and 84% of 254 is 213.4, which rounds back to 213. Values that
// don't survive this rounding would break the round trip.
const char* const kEight =
    "Bending: -69\nSymmetry: 84%\nSensor Min: 1\nSensor Max: 75\n"
    "MIDI Min: 5\nMIDI Max: 120\nAttack Filter: 3%\nDecay Filter: 4%\n";

// The same in a snippet of an earlier version: the controller's numbers.
const char* const kRawEight =
    "Bending: 58\nSymmetry: 213\nSensor Min: 2\nSensor Max: 150\n"
    "MIDI Min: 10\nMIDI Max: 240\nAttack Filter: 8\nDecay Filter: 10\n";

TEST(SettingsSnippet, WhatIsCopiedReadsBackTheSame) {
  for (bool withMidi : {false, true}) {
    SCOPED_TRACE(withMidi);
    hlv::SensorSnippet snippet;
    snippet.curveParams = kCurve;
    if (withMidi) snippet.midi = hlv::SnippetMidi{hlv::CHANNEL_DISABLE, hlv::MSG_PITCH_BEND_BOTH, 127};
    const std::string text = hlv::FormatSnippet(snippet);
    // Without MIDI settings find gives npos and substr takes the whole text, so this also shows
    // that nothing follows the eight lines.
    EXPECT_EQ(text.substr(0, text.find("MIDI Channel")), std::string(hlv::SNIPPET_HEADER) + "\n" + kEight);
    hlv::SnippetProblem problem;
    const auto back = hlv::ParseSnippet(text, &problem);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(problem.error, hlv::SnippetError::None);
    EXPECT_EQ(back->curveParams, kCurve);
    ASSERT_EQ(back->midi.has_value(), withMidi);
    if (withMidi) {
      EXPECT_EQ(back->midi->channel, hlv::CHANNEL_DISABLE);
      EXPECT_EQ(back->midi->message, hlv::MSG_PITCH_BEND_BOTH);
      EXPECT_EQ(back->midi->cc, 127);
    }
  }
  hlv::SensorSnippet midi;
  midi.midi = hlv::SnippetMidi{0, hlv::MSG_CONTROL_CHANGE, 2};
  EXPECT_NE(hlv::FormatSnippet(midi).find("MIDI Channel: 1\nMIDI Message: Control Change\nMIDI CC: 2\n"),
            std::string::npos);
}

TEST(SettingsSnippet, AChatMessageAroundItAndQuotingAreLeftAlone) {
  // 27 is the length of the first two lines of kEight. They are cut off because they already stand
  // above in another spelling, and a setting given twice is an error.
  const std::string quoted = std::string("try this one:\r\n> HLVMidiBreathCtrl sensor settings, version 2\r\n") +
                             "> bending: -69\n>   SYMMETRY :84 %  \n\n" + std::string(kEight).substr(27);
  const auto snippet = hlv::ParseSnippet(quoted, nullptr);
  ASSERT_TRUE(snippet);
  EXPECT_EQ(snippet->curveParams, kCurve);
  EXPECT_FALSE(snippet->midi);
}

TEST(SettingsSnippet, EachNumberIsReadOnItsScaleAndAnEarlierSnippetsAsTheControllers) {
  const std::string head = std::string(hlv::SNIPPET_HEADER) + "\n";
  const std::string rawHead = std::string(hlv::RAW_SNIPPET_HEADER) + "\n";
  // A lambda that returns a value can't use ASSERT, so a failed parse is recorded and default
  // numbers are returned instead of reading an empty result.
  const auto parsed = [](const std::string& text) {
    const auto snippet = hlv::ParseSnippet(text, nullptr);
    EXPECT_TRUE(snippet) << text;
    return snippet ? snippet->curveParams : hlv::CurveParams{};
  };
  EXPECT_EQ(parsed(head + kEight), kCurve);
  EXPECT_EQ(parsed(rawHead + kRawEight), kCurve);
  // What the window shows for a straight line, a centred bend and the top edge.
  const std::string shown = head +
                            "Bending: 0\nSymmetry: 50\nSensor Min: 0\nSensor Max: 127\n"
                            "MIDI Min: 0\nMIDI Max: 127\nAttack Filter: 0%\nDecay Filter: 100%\n";
  // Bending 0 is stored as 127, Symmetry 50 is read as a percentage even without its sign and
  // gives 127, and the edge 127 gives 254.
  EXPECT_EQ(parsed(shown), (hlv::CurveParams{127, 127, 0, 254, 0, 254, 0, 254}));
  // 12 is the length of the Bending line being replaced. Under this header 127 stays 127, where
  // version 2 would make it 254.
  EXPECT_EQ(parsed(rawHead + "Bending: 127\n" + std::string(kRawEight).substr(12))[hlv::PARAM_BENDING], 127);
}

TEST(SettingsSnippet, EachFaultIsNamedWithItsLineAndSetting) {
  const std::string head = std::string(hlv::SNIPPET_HEADER) + "\n";
  struct Case {
    std::string text;
    hlv::SnippetError error;
    int line;
    std::string setting, value;
  };
  // Lines count from 1 with the header, so a line after kEight is the tenth; 0 means that no
  // single line is at fault. A missing setting is named by the first one lacking, here Symmetry,
  // and two of the three MIDI lines are reported by the third. The setting is named in its
  // standard spelling even if the text had "bending". Without a version the range is that of the
  // stored numbers, so -1 is refused there although version 2 accepts it.
  const Case cases[] = {
      {"Bending: 58\n", hlv::SnippetError::NoHeader, 0, "", ""},
      {head + "Bending 58\n" + kEight, hlv::SnippetError::NotASetting, 2, "", "Bending 58"},
      {head + "Loudness: 3\n", hlv::SnippetError::UnknownSetting, 2, "Loudness", ""},
      {head + kEight + "bending: 4\n", hlv::SnippetError::RepeatedSetting, 10, "Bending", ""},
      {head + "Bending: 128\n", hlv::SnippetError::BadValue, 2, "Bending", "128"},
      {head + "Bending: -128\n", hlv::SnippetError::BadValue, 2, "Bending", "-128"},
      {head + "Symmetry: 101%\n", hlv::SnippetError::BadValue, 2, "Symmetry", "101%"},
      {head + "MIDI Max: 200\n", hlv::SnippetError::BadValue, 2, "MIDI Max", "200"},
      {"HLVMidiBreathCtrl sensor settings\nBending: 255\n", hlv::SnippetError::BadValue, 2, "Bending", "255"},
      {"HLVMidiBreathCtrl sensor settings\nBending: -1\n", hlv::SnippetError::BadValue, 2, "Bending", "-1"},
      {head + "Bending: 4.5\n", hlv::SnippetError::BadValue, 2, "Bending", "4.5"},
      {head + "Bending:\n", hlv::SnippetError::BadValue, 2, "Bending", ""},
      {head + kEight + "MIDI CC: 128\n", hlv::SnippetError::BadValue, 10, "MIDI CC", "128"},
      {head + kEight + "MIDI Channel: 17\n", hlv::SnippetError::BadValue, 10, "MIDI Channel", "17"},
      {head + kEight + "MIDI Message: Note On\n", hlv::SnippetError::BadValue, 10, "MIDI Message", "Note On"},
      {head + "Bending: -69\n", hlv::SnippetError::MissingSetting, 0, "Symmetry", ""},
      {head + kEight + "MIDI Channel: 2\nMIDI CC: 7\n", hlv::SnippetError::PartialMidi, 0, "MIDI Message", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new object for each case, so that no field can pass with what the case before left in it.
    hlv::SnippetProblem problem;
    EXPECT_FALSE(hlv::ParseSnippet(c.text, &problem));
    EXPECT_EQ(problem.error, c.error);
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(problem.setting, c.setting);
    EXPECT_EQ(problem.value, c.value);
  }
}

}  // namespace
