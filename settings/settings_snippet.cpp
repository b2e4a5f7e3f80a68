#include "settings/settings_snippet.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "app/translations.h"
#include "settings/midi_rules.h"

namespace hlv {

const char* const SNIPPET_HEADER = "HLVMidiBreathCtrl sensor settings";

namespace {

const char* const MIDI_KEYS[3] = {"MIDI Channel", "MIDI Message", "MIDI CC"};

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
  for (int j = 0; j < CURVE_PARAMS; ++j) out << curveParamNames[j] << ": " << snippet.curveParams[j] << "\n";
  if (snippet.midi) {
    // The text keeps the English names, as a readable preset does, so that
    // it pastes into a window of any language.
    out << MIDI_KEYS[0] << ": " << MidiChannelNames()[static_cast<size_t>(snippet.midi->channel)] << "\n";
    out << MIDI_KEYS[1] << ": " << MidiMessageNames()[static_cast<size_t>(snippet.midi->message)] << "\n";
    out << MIDI_KEYS[2] << ": " << snippet.midi->cc << "\n";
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
  for (std::string line; std::getline(in, line);) lines.push_back(Trim(line));
  size_t header = 0;
  while (header < lines.size() && AsciiLower(lines[header]) != AsciiLower(SNIPPET_HEADER)) ++header;
  if (header == lines.size()) return fail(SnippetError::NoHeader, 0);

  SensorSnippet snippet;
  // Settings 0..7 are the curve parameters, 8..10 the MIDI keys.
  std::array<int, CURVE_PARAMS + 3> givenOn{};
  std::array<int, 3> midi{};
  for (size_t n = header + 1; n < lines.size(); ++n) {
    const int lineNumber = static_cast<int>(n) + 1;
    const std::string& line = lines[n];
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return fail(SnippetError::NotASetting, lineNumber, std::string(), line);
    const std::string name = Trim(line.substr(0, colon));
    const std::string value = Trim(line.substr(colon + 1));
    int setting = -1;
    for (int j = 0; j < CURVE_PARAMS; ++j) {
      if (AsciiLower(name) == AsciiLower(curveParamNames[j])) setting = j;
    }
    for (int k = 0; k < 3; ++k) {
      if (AsciiLower(name) == AsciiLower(MIDI_KEYS[k])) setting = CURVE_PARAMS + k;
    }
    if (setting < 0) return fail(SnippetError::UnknownSetting, lineNumber, name);
    const std::string canonical = setting < CURVE_PARAMS ? curveParamNames[setting] : MIDI_KEYS[setting - CURVE_PARAMS];
    if (givenOn[setting]) return fail(SnippetError::RepeatedSetting, lineNumber, canonical);
    givenOn[setting] = lineNumber;

    std::optional<int> parsed;
    if (setting < CURVE_PARAMS) {
      parsed = WholeNumberIn(value, 0, SLIDER_MAX);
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
    if (!givenOn[j]) return fail(SnippetError::MissingSetting, 0, curveParamNames[j]);
  }
  const int midiGiven = (givenOn[8] ? 1 : 0) + (givenOn[9] ? 1 : 0) + (givenOn[10] ? 1 : 0);
  if (midiGiven > 0 && midiGiven < 3) {
    for (int k = 0; k < 3; ++k) {
      if (!givenOn[CURVE_PARAMS + k]) return fail(SnippetError::PartialMidi, 0, MIDI_KEYS[k]);
    }
  }
  if (midiGiven == 3) snippet.midi = SnippetMidi{midi[0], midi[1], midi[2]};
  if (problem) *problem = SnippetProblem{};
  return snippet;
}

}  // namespace hlv
