/*
 * Writes a sensor's settings as "Name: value" lines under a header and reads them back from pasted
 * text. Both directions take their names from the setting descriptions and their channel and
 * message words from the same lists, so what FormatSnippet writes ParseSnippet can match. The
 * parser finds the header first, which decides the number scale, then reads each line after it and
 * finally checks that nothing needed is absent. It stops at the first problem and never returns a
 * half-filled snippet.
 */
#include "settings/settings_snippet.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "app/translations.h"
#include "settings/midi_rules.h"
#include "settings/slot_description.h"

namespace hlv {

const char* const SNIPPET_HEADER = "HLVMidiBreathCtrl sensor settings, version 2";
const char* const RAW_SNIPPET_HEADER = "HLVMidiBreathCtrl sensor settings";

namespace {

// The keys are the readable preset's, English whatever the user's language,
// so that a snippet pastes into a window of any language.
const char* KeyOf(int setting) { return DescriptionOf(setting).presetKey; }

// Quote marks and blanks may alternate at the front, so "> > Symmetry: 50%" becomes "Symmetry:
// 50%"; '>' is kept at the end, and text of nothing else becomes empty.
std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (std::isspace(static_cast<unsigned char>(text[begin])) || text[begin] == '>')) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::optional<int> IndexIn(const std::vector<std::string>& items, const std::string& text) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (AsciiLower(items[i]) == AsciiLower(text)) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string FormatSnippet(const SensorSnippet& snippet) {
  std::ostringstream out;
  out << SNIPPET_HEADER << "\n";
  // The numbers a person reads beside the sliders, with the unit as English
  // writes it whatever the user's language.
  for (int j = 0; j < CURVE_PARAMS; ++j)
    out << KeyOf(j) << ": " << ShownText(j, snippet.curveParams[j]) << DescriptionOf(j).scale.unit << "\n";
  if (snippet.midi) {
    // Channel and message index the name lists unchecked, so the snippet must hold valid combo
    // indices.
    out << KeyOf(SETTING_MIDI_CHANNEL) << ": " << MidiChannelNames()[static_cast<size_t>(snippet.midi->channel)]
        << "\n";
    out << KeyOf(SETTING_MIDI_MESSAGE) << ": " << MidiMessageNames()[static_cast<size_t>(snippet.midi->message)]
        << "\n";
    out << KeyOf(SETTING_MIDI_CC) << ": " << snippet.midi->cc << "\n";
  }
  return out.str();
}

std::optional<SensorSnippet> ParseSnippet(const std::string& text, SnippetProblem* problem) {
  auto fail = [&](SnippetError error, int line, const std::string& setting = std::string(),
                  const std::string& value = std::string()) -> std::optional<SensorSnippet> {
    if (problem) *problem = {error, line, setting, value};
    return std::nullopt;
  };

  std::vector<std::string> lines;
  std::istringstream in(text);
  // Trimming also drops the '\r' left by Windows line ends, which would otherwise spoil the header
  // match and the values.
  for (std::string line; std::getline(in, line);) lines.push_back(Trim(line));
  // Snippets copied before the window read its settings on their own scales
  // hold the controller's 0..254 under the same names.
  size_t header = 0;
  bool rawNumbers = false;
  for (; header < lines.size(); ++header) {
    // The whole line has to match: the older header is the beginning of the newer one, so a prefix
    // test would confuse the two scales.
    const std::string line = AsciiLower(lines[header]);
    if (line == AsciiLower(SNIPPET_HEADER)) break;
    if (line == AsciiLower(RAW_SNIPPET_HEADER)) {
      rawNumbers = true;
      break;
    }
  }
  if (header == lines.size()) return fail(SnippetError::NoHeader, 0);

  SensorSnippet snippet;
  // Settings 0..7 are the curve parameters, 8..10 the MIDI keys.
  std::array<int, CURVE_PARAMS + 3> givenOn{};
  std::array<int, 3> midi{};
  for (size_t n = header + 1; n < lines.size(); ++n) {
    // n counts from 0 and the reported line from 1, over the whole text including what stands
    // before the header.
    const int lineNumber = static_cast<int>(n) + 1;
    const std::string& line = lines[n];
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    // Blank lines are skipped, but other text after the header must be a setting, so a chat remark
    // below the snippet makes the parse fail.
    if (colon == std::string::npos) return fail(SnippetError::NotASetting, lineNumber, std::string(), line);
    const std::string name = Trim(line.substr(0, colon));
    const std::string value = Trim(line.substr(colon + 1));
    int setting = -1;
    for (int j = 0; j <= SETTING_MIDI_CC; ++j) {
      if (AsciiLower(name) == AsciiLower(KeyOf(j))) setting = j;
    }
    if (setting < 0) return fail(SnippetError::UnknownSetting, lineNumber, name);
    const std::string canonical = KeyOf(setting);
    if (givenOn[setting]) return fail(SnippetError::RepeatedSetting, lineNumber, canonical);
    givenOn[setting] = lineNumber;

    std::optional<int> parsed;
    if (setting < CURVE_PARAMS) {
      // The header decides what a number means: "Symmetry: 50" is stored as 50 under the older
      // header, but as 127, half of 0..254, under the newer one.
      parsed = rawNumbers ? WholeNumberIn(value, 0, SLIDER_MAX) : RawValueFromText(setting, value);
      if (parsed) snippet.curveParams[setting] = *parsed;
    } else if (setting == CURVE_PARAMS) {
      parsed = IndexIn(MidiChannelNames(), value);
    } else if (setting == CURVE_PARAMS + 1) {
      parsed = IndexIn(MidiMessageNames(), value);
    } else {
      parsed = WholeNumberIn(value, 0, MIDI_CC_COUNT - 1);
    }
    if (!parsed) return fail(SnippetError::BadValue, lineNumber, canonical, value);
    if (setting >= CURVE_PARAMS) midi[setting - CURVE_PARAMS] = *parsed;
  }
  for (int j = 0; j < CURVE_PARAMS; ++j) {
    if (!givenOn[j]) return fail(SnippetError::MissingSetting, 0, KeyOf(j));
  }
  const int midiGiven = (givenOn[8] ? 1 : 0) + (givenOn[9] ? 1 : 0) + (givenOn[10] ? 1 : 0);
  if (midiGiven > 0 && midiGiven < 3) {
    for (int k = 0; k < 3; ++k) {
      if (!givenOn[CURVE_PARAMS + k]) return fail(SnippetError::PartialMidi, 0, KeyOf(CURVE_PARAMS + k));
    }
  }
  if (midiGiven == 3) snippet.midi = SnippetMidi{midi[0], midi[1], midi[2]};
  // Success clears the caller's problem, so one left from an earlier parse does not linger.
  if (problem) *problem = SnippetProblem{};
  return snippet;
}

}  // namespace hlv
