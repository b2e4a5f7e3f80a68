// Preset files of either kind on disk: the enciphered ".hlv" and the readable
// ".json". The window and the command line read and write them here.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <wx/string.h>

#include "preset/preset_format.h"
#include "preset/preset_json.h"
#include "preset/safe_file.h"

namespace hlv {

enum class PresetKind {
  Enciphered,  // ".hlv" and every name that does not end in ".json"
  Readable,    // ".json", in any case
};

PresetKind PresetKindOf(const wxString& path);

// The path a save writes for the name the user gave: unchanged when it ends
// in ".hlv" or ".json" (in any case), otherwise with the extension of the
// kind chosen in the dialog added, so that the load dialog lists the file:
// "my sound" and "take 1.2" become "my sound.hlv" and "take 1.2.hlv".
std::string PresetSavePath(const std::string& typed, PresetKind chosen = PresetKind::Enciphered);

// The names a preset file carries when the slots' real names are unknown:
// the defaults, "Breath", "Bite", "Nod", "Tilt".
SensorNames DefaultSensorNames();

enum class PresetFileStatus {
  Ok,
  Unreadable,  // the file cannot be opened or read
  Corrupt,     // not a preset of its kind, damaged, or a value the reader refuses
  Newer,       // written by a newer version of the program
};

struct PresetFileResult {
  PresetFileStatus status = PresetFileStatus::Unreadable;
  // What went wrong, for the user: the system's reason for an unreadable
  // file, the reader's message for a readable preset; empty for a damaged
  // enciphered file, which cannot tell more.
  std::string detail;
  FileOutcome file = FileOutcome::Success();  // how reading the file went
  std::vector<std::string> warnings;  // readable presets only
  PresetSlots slots = DefaultPresetSlots();
  SensorNames names = DefaultSensorNames();  // enciphered files hold none
};

// Reads a preset of the kind its name says; only regular files are read, so
// a FIFO cannot hold it up. Nothing but the result changes. Memory that
// cannot be had makes the file Unreadable, with the system's reason.
PresetFileResult ReadPresetFile(const wxString& path);

// Reads a preset of either kind from a stream (hlvctl's standard input) to
// its end, up to the size of the larger kind's limit: the enciphered kind
// when the bytes decipher to one, otherwise the readable kind when they
// begin (after white space) as JSON does. `file` is a failure only when the
// stream failed.
PresetFileResult ReadPresetStream(std::istream& in);

// The lines the window logs when a preset cannot be loaded. A file that is
// missing, unreadable or not a usable preset gets the file as given, with
// what went wrong where that is known, then the verdict:
//   "Cannot load preset file \"PATH\": REASON" (the system's reason, the
//   reader's message; just "Cannot load preset file \"PATH\"" for a damaged
//   enciphered file, which cannot tell more), then "Error: corrupt or invalid
//   preset file".
// A newer preset gets "Unable to load preset file: it was saved by a newer
// version". None when the preset was read.
std::vector<std::string> PresetLoadFailure(const PresetFileResult& preset, const std::string& path);

// The first value of the slots that the window's controls and the
// controller's bytes cannot take, as "slot 1: \"Bending\" is 300, not in
// 0..254"; empty when every value is in range. The ranges: channel 0..16
// (16 is "Disable"), message 0..4, CC 0..127, device option 0..255 and the
// eight curve parameters 0..254.
std::string PresetSlotsProblem(const PresetSlots& slots);

// Writes the slots in the kind the name says, replacing the file in one step
// (SaveFileAtomically), so a failed save leaves an earlier file of that name
// as it was. Returns false when anything failed; `outcome`, when given, says
// how writing the file went.
bool WritePresetFile(const wxString& path, const PresetSlots& slots, const SensorNames& names,
                     FileOutcome* outcome = nullptr);

// Why a save failed, for the user: "not a regular file", the system's reason
// ("No space left on device", "File too large"), or, for a folder closed to
// the user, that another folder is needed. Empty when nobody told why.
std::string PresetSaveFailureReason(const FileOutcome& outcome);

}  // namespace hlv
