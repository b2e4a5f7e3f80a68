#include "settings/settings_snippet.h"

#include <gtest/gtest.h>

namespace {

const hlv::CurveParams kCurve = {58, 214, 3, 150, 10, 240, 7, 9};

const char* const kEight =
    "Bending: 58\nSymmetry: 214\nSensor Min: 3\nSensor Max: 150\n"
    "MIDI Min: 10\nMIDI Max: 240\nAttack Filter: 7\nDecay Filter: 9\n";

TEST(SettingsSnippet, WhatIsCopiedReadsBackTheSame) {
  for (bool withMidi : {false, true}) {
    SCOPED_TRACE(withMidi);
    hlv::SensorSnippet snippet;
    snippet.curveParams = kCurve;
    if (withMidi) snippet.midi = hlv::SnippetMidi{hlv::CHANNEL_DISABLE, hlv::MSG_PITCH_BEND_BOTH, 127};
    const std::string text = hlv::FormatSnippet(snippet);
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
  const std::string quoted = std::string("try this one:\r\n> HLVMidiBreathCtrl sensor settings\r\n") +
                             "> bending: 58\n>   SYMMETRY :214  \n\n" + std::string(kEight).substr(26);
  const auto snippet = hlv::ParseSnippet(quoted, nullptr);
  ASSERT_TRUE(snippet);
  EXPECT_EQ(snippet->curveParams, kCurve);
  EXPECT_FALSE(snippet->midi);
}

TEST(SettingsSnippet, EachFaultIsNamedWithItsLineAndSetting) {
  const std::string head = std::string(hlv::SNIPPET_HEADER) + "\n";
  struct Case {
    std::string text;
    hlv::SnippetError error;
    int line;
    std::string setting, value;
  };
  const Case cases[] = {
      {"Bending: 58\n", hlv::SnippetError::NoHeader, 0, "", ""},
      {head + "Bending 58\n" + kEight, hlv::SnippetError::NotASetting, 2, "", "Bending 58"},
      {head + "Loudness: 3\n", hlv::SnippetError::UnknownSetting, 2, "Loudness", ""},
      {head + kEight + "bending: 4\n", hlv::SnippetError::RepeatedSetting, 10, "Bending", ""},
      {head + "Bending: 255\n", hlv::SnippetError::BadValue, 2, "Bending", "255"},
      {head + "Bending: -1\n", hlv::SnippetError::BadValue, 2, "Bending", "-1"},
      {head + "Bending: 4.5\n", hlv::SnippetError::BadValue, 2, "Bending", "4.5"},
      {head + "Bending:\n", hlv::SnippetError::BadValue, 2, "Bending", ""},
      {head + kEight + "MIDI CC: 128\n", hlv::SnippetError::BadValue, 10, "MIDI CC", "128"},
      {head + kEight + "MIDI Channel: 17\n", hlv::SnippetError::BadValue, 10, "MIDI Channel", "17"},
      {head + kEight + "MIDI Message: Note On\n", hlv::SnippetError::BadValue, 10, "MIDI Message", "Note On"},
      {head + "Bending: 58\n", hlv::SnippetError::MissingSetting, 0, "Symmetry", ""},
      {head + kEight + "MIDI Channel: 2\nMIDI CC: 7\n", hlv::SnippetError::PartialMidi, 0, "MIDI Message", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    hlv::SnippetProblem problem;
    EXPECT_FALSE(hlv::ParseSnippet(c.text, &problem));
    EXPECT_EQ(problem.error, c.error);
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(problem.setting, c.setting);
    EXPECT_EQ(problem.value, c.value);
  }
}

}  // namespace
