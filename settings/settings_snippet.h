// A sensor's settings as a short readable text, for the clipboard: pasted into
// a chat or forum post as it is, and read back from there.
//
//   HLVMidiBreathCtrl sensor settings, version 2
//   Bending: 0                      (each number as the window shows it)
//   Symmetry: 50%
//   ...
//   Decay Filter: 0%
//   MIDI Channel: 1                 (the MIDI lines only when asked for)
//   MIDI Message: Control Change
//   MIDI CC: 2
#pragma once

#include <optional>
#include <string>

#include "settings/sensor_settings.h"

namespace hlv {

extern const char* const SNIPPET_HEADER;  // "HLVMidiBreathCtrl sensor settings, version 2"
// The header of snippets and shape files written by earlier versions, whose
// curve settings are the controller's 0..254; they are still read.
extern const char* const RAW_SNIPPET_HEADER;  // "HLVMidiBreathCtrl sensor settings"

struct SnippetMidi {
  int channel = 0;  // combo indices, as SlotValues keeps them
  int message = 0;
  int cc = 0;
};

struct SensorSnippet {
  CurveParams curveParams = sensitivityDefaults;
  std::optional<SnippetMidi> midi;
};

std::string FormatSnippet(const SensorSnippet& snippet);

// Why a text is not a snippet; `line` counts from 1 in the whole text.
enum class SnippetError {
  None,
  NoHeader,         // no line is SNIPPET_HEADER (or RAW_SNIPPET_HEADER)
  NotASetting,      // a line after the header is not "Name: value"
  UnknownSetting,   // `setting` is no setting's name
  RepeatedSetting,  // `setting` is given twice
  BadValue,         // `setting`'s `value` is not one it can take on its scale
  MissingSetting,   // `setting`, one of the eight, is not given
  PartialMidi,      // some MIDI lines are given, `setting` is not
};

struct SnippetProblem {
  SnippetError error = SnippetError::None;
  int line = 0;
  std::string setting;
  std::string value;
};

// Reads a snippet out of `text`: lines before the header are left alone (the
// rest of a chat message), as are a quote's leading '>' and blanks around
// each line; names are matched without regard to case. The numbers are on the
// window's scales, the unit after them optional ("Symmetry: 50%"), or the
// controller's own after RAW_SNIPPET_HEADER.
std::optional<SensorSnippet> ParseSnippet(const std::string& text, SnippetProblem* problem);

}  // namespace hlv
