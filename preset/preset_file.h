// Preset files of either kind on disk: the enciphered ".hlv" and the readable
// ".json". The window and the command line read and write them here.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "preset/preset_bytes.h"
#include "preset/safe_file.h"

namespace hlv {

PresetKind PresetKindOf(const wxString& path);

// The path a save writes for the name the user gave: unchanged when it ends
// in ".hlv" or ".json" (in any case), otherwise with the extension of the
// kind chosen in the dialog added, so that the load dialog lists the file:
// "my sound" and "take 1.2" become "my sound.hlv" and "take 1.2.hlv".
std::string PresetSavePath(const std::string& typed, PresetKind chosen = PresetKind::Enciphered);

struct PresetFileResult : PresetBytesResult {
  PresetFileResult() { status = PresetFileStatus::Unreadable; }
  explicit PresetFileResult(PresetBytesResult read) : PresetBytesResult(std::move(read)) {}

  FileOutcome file = FileOutcome::Success();  // how reading the file went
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
