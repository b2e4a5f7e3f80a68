// Presets of either kind as bytes in memory: the enciphered ".hlv" and the
// readable ".json". preset_file.h reads and writes them on disk; the browser
// takes them from its file pickers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "preset/preset_format.h"
#include "preset/preset_json.h"

namespace hlv {

enum class PresetKind {
  Enciphered,  // ".hlv" and every name that does not end in ".json"
  Readable,    // ".json", in any case
};

// The reader stops at the checksum, and takes no more than this.
constexpr size_t ENCIPHERED_PRESET_MAX_BYTES = PRESET_MAX_READ_SIZE;
// Far more than any readable preset needs; a larger file is not one.
constexpr size_t READABLE_PRESET_MAX_BYTES = 1 << 20;

// The names a preset file carries when the slots' real names are unknown:
// the defaults, "Breath", "Bite", "Nod", "Tilt".
SensorNames DefaultSensorNames();

enum class PresetFileStatus {
  Ok,
  Unreadable,  // the file cannot be opened or read
  Corrupt,     // not a preset of its kind, damaged, or a value the reader refuses
  Newer,       // written by a newer version of the program
};

struct PresetBytesResult {
  PresetFileStatus status = PresetFileStatus::Corrupt;
  // What went wrong, for the user: the system's reason for an unreadable
  // file, the reader's message for a readable preset; empty for a damaged
  // enciphered file, which cannot tell more.
  std::string detail;
  std::vector<std::string> warnings;  // readable presets only
  PresetSlots slots = DefaultPresetSlots();
  SensorNames names = DefaultSensorNames();  // enciphered files hold none
};

// The preset the bytes hold, read as the kind given.
PresetBytesResult ReadPresetBytesOfKind(const std::vector<uint8_t>& bytes, PresetKind kind);

// The preset the bytes hold, of either kind: the enciphered kind when they
// decipher to one, otherwise the readable kind when they begin (after white
// space) as JSON does.
PresetBytesResult ReadPresetBytesOfEitherKind(const std::vector<uint8_t>& bytes);

// The lines the window logs when a preset cannot be loaded. A file that is
// missing, unreadable or not a usable preset gets the file as given, with
// what went wrong where that is known, then the verdict:
//   "Cannot load preset file \"PATH\": REASON" (the system's reason, the
//   reader's message; just "Cannot load preset file \"PATH\"" for a damaged
//   enciphered file, which cannot tell more), then "Error: corrupt or invalid
//   preset file".
// A newer preset gets "Unable to load preset file: it was saved by a newer
// version". None when the preset was read.
std::vector<std::string> PresetLoadFailure(const PresetBytesResult& preset, const std::string& path);

// The first value of the slots that the window's controls and the
// controller's bytes cannot take, as "slot 1: \"Bending\" is 300, not in
// 0..254"; empty when every value is in range. The ranges: channel 0..16
// (16 is "Disable"), message 0..4, CC 0..127, device option 0..255 and the
// eight curve parameters 0..254.
std::string PresetSlotsProblem(const PresetSlots& slots);

}  // namespace hlv
