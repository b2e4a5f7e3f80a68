// The readable preset: the same settings as a preset file, as JSON a person
// can read, edit, diff and keep under version control.
//
//   {
//     "format": "HLVMidiBreathCtrl preset",
//     "version": 2,
//     "slots": [
//       {
//         "slot": 0,
//         "sensor name": "Breath",
//         "Bending": 0, "Symmetry": 50, "Sensor Min": 0, "Sensor Max": 127,
//         "MIDI Min": 0, "MIDI Max": 100, "Attack Filter": 0, "Decay Filter": 0,
//         "controller values": {"MIDI Max": 201},
//         "MIDI Channel": 1,
//         "MIDI Message": {"number": 0, "name": "Control Change"},
//         "MIDI CC": {"number": 2, "name": "Breath Controller"},
//         "device option": 9
//       },
//       ... one object for each of the four slots
//     ]
//   }
//
// The eight curve settings are the numbers the window shows beside their
// sliders: "Bending" -127..127 (0 is a straight line), "Symmetry" and the
// filters 0..100 (percent), the Sensor and MIDI edges 0..127. Where the
// controller's own number (0..254) says more than that (an odd edge, a
// Symmetry between two percent), "controller values" keeps it, and it is
// used as long as it shows as the number beside it; the object is left out
// when there is nothing to keep. Version 1 files held the controller's
// numbers 0..254 in the eight keys, and are read so.
// "MIDI Channel" is 1..16 or "off". "MIDI Message" and "MIDI CC" name the
// entry by number, by name or both; when both are given and disagree the
// number is used and a warning says so. A controller number without a
// well-known use has no name. "sensor name" is informational: loading leaves
// the controller's names alone.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "preset/preset_format.h"

namespace hlv {

constexpr const char* JSON_PRESET_FORMAT = "HLVMidiBreathCtrl preset";
constexpr int JSON_PRESET_VERSION = 2;

using SensorNames = std::array<std::string, SENSOR_SLOTS>;

// The readable preset of four slots, indented, ending in a newline. The
// values must be in range (see PresetSlotsProblem); names that are not UTF-8
// are written with replacement characters.
std::string WriteJsonPreset(const PresetSlots& slots, const SensorNames& names);

struct JsonPresetResult {
  bool ok = false;
  bool newer = false;  // the version is higher than this program reads
  // When not ok: the first problem found, naming the slot and the key, e.g.
  // "slot 1: \"Bending\" is 300, not in 0..254".
  std::string error;
  // Disagreements between a number and a name, each naming the slot.
  std::vector<std::string> warnings;
  PresetSlots slots = DefaultPresetSlots();  // meaningful only when ok
  SensorNames names;
};

// Reads a readable preset. Every key must be known, every value present,
// of its type and in its range, and each of the four slots must be there
// exactly once; otherwise nothing is taken from the text. Time and memory
// grow in proportion to the text: an unknown key, a key given twice and
// nesting deeper than a preset goes end the reading where they stand, and
// messages repeat only the start of a long key or value. Throws only
// std::bad_alloc, when even that memory cannot be had (ReadPresetFile
// catches it).
JsonPresetResult ReadJsonPreset(const std::string& text);

}  // namespace hlv
