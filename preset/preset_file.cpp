#include "preset/preset_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <istream>
#include <new>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "app/translations.h"
#include "settings/midi_rules.h"
#include "settings/slot_description.h"

namespace hlv {

namespace {

// Enough for a version-4 file of 255 records; the reader stops at the checksum.
constexpr size_t ENCIPHERED_PRESET_MAX_BYTES = 64 * 1024;
// Far more than any readable preset needs; a larger file is not one.
constexpr size_t READABLE_PRESET_MAX_BYTES = 1 << 20;

}  // namespace

PresetKind PresetKindOf(const wxString& path) {
  return wxFileName(path).GetExt().Lower() == "json" ? PresetKind::Readable : PresetKind::Enciphered;
}

namespace {

bool EndsWithIgnoringCase(const std::string& text, const std::string& ending) {
  if (text.size() < ending.size()) return false;
  return std::equal(ending.rbegin(), ending.rend(), text.rbegin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

std::string PresetSavePath(const std::string& typed, PresetKind chosen) {
  if (typed.empty() || EndsWithIgnoringCase(typed, ".hlv") || EndsWithIgnoringCase(typed, ".json")) return typed;
  return typed + (chosen == PresetKind::Readable ? ".json" : ".hlv");
}

SensorNames DefaultSensorNames() {
  SensorNames names;
  for (int s = 0; s < SENSOR_SLOTS; ++s) names[size_t(s)] = defaultSensorNames[s];
  return names;
}

namespace {

// The preset the bytes hold, read as the kind given.
PresetFileResult ParsePreset(const std::vector<uint8_t>& bytes, PresetKind kind) {
  PresetFileResult result;
  result.status = PresetFileStatus::Corrupt;
  if (kind == PresetKind::Enciphered) {
    wxMemoryInputStream file(bytes.data(), bytes.size());
    const PresetReadResult preset = ReadEncipheredPreset(file);
    result.status = preset.status == PresetStatus::Ok      ? PresetFileStatus::Ok
                    : preset.status == PresetStatus::Newer ? PresetFileStatus::Newer
                                                           : PresetFileStatus::Corrupt;
    if (result.status == PresetFileStatus::Ok) result.slots = preset.slots;
    return result;
  }

  if (bytes.size() > READABLE_PRESET_MAX_BYTES) {
    result.detail = Tr("too large for a preset");
    return result;
  }
  JsonPresetResult preset = ReadJsonPreset(std::string(bytes.begin(), bytes.end()));
  if (!preset.ok) {
    result.status = preset.newer ? PresetFileStatus::Newer : PresetFileStatus::Corrupt;
    result.detail = preset.error;
    return result;
  }
  result.status = PresetFileStatus::Ok;
  result.warnings = std::move(preset.warnings);
  result.slots = preset.slots;
  result.names = preset.names;
  return result;
}

PresetFileResult ReadPresetFileBytes(const wxString& path) {
  const bool readable = PresetKindOf(path) == PresetKind::Readable;
  std::vector<uint8_t> bytes;
  // One byte over the limit tells a file that is too large from one that fits.
  const FileOutcome read =
      ReadRegularFile(path, (readable ? READABLE_PRESET_MAX_BYTES : ENCIPHERED_PRESET_MAX_BYTES) + 1, bytes);
  if (!read.ok) {
    PresetFileResult result;
    result.file = read;
    result.detail =
        read.notRegularFile ? Tr("not a regular file") : ErrnoText(read.systemError);
    return result;
  }
  PresetFileResult result = ParsePreset(bytes, readable ? PresetKind::Readable : PresetKind::Enciphered);
  result.file = read;
  return result;
}

PresetFileResult ReadPresetStreamBytes(std::istream& in) {
  std::vector<uint8_t> bytes;
  // Up to one byte over the larger limit, as a file is read.
  const std::size_t limit = std::max(READABLE_PRESET_MAX_BYTES, ENCIPHERED_PRESET_MAX_BYTES) + 1;
  char block[4096];
  while (bytes.size() < limit) {
    in.read(block, std::streamsize(std::min(sizeof block, limit - bytes.size())));
    bytes.insert(bytes.end(), block, block + in.gcount());
    if (!in) break;
  }
  if (in.bad()) {
    PresetFileResult result;
    result.file = FileOutcome::Failure(EIO);
    result.detail = ErrnoText(EIO);
    return result;
  }
  // Enciphered bytes decipher to a magic number and a checksum, which text
  // does not; whatever is not such a preset is taken as the readable kind.
  PresetFileResult enciphered = ParsePreset(bytes, PresetKind::Enciphered);
  if (enciphered.status != PresetFileStatus::Corrupt) return enciphered;
  const auto text = std::find_if(bytes.begin(), bytes.end(), [](uint8_t c) { return !std::isspace(c); });
  if (text == bytes.end() || (*text != '{' && *text != '[')) return enciphered;
  return ParsePreset(bytes, PresetKind::Readable);
}

// The readers take memory in proportion to the input, which is capped; if
// even that cannot be had, the preset is one that cannot be read now, and the
// program goes on.
template <typename Read>
PresetFileResult WithinMemory(Read read) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    PresetFileResult result;
    result.file = FileOutcome::Failure(ENOMEM);
    result.detail = ErrnoText(ENOMEM);
    return result;
  }
}

}  // namespace

PresetFileResult ReadPresetFile(const wxString& path) {
  return WithinMemory([&] { return ReadPresetFileBytes(path); });
}

PresetFileResult ReadPresetStream(std::istream& in) {
  return WithinMemory([&] { return ReadPresetStreamBytes(in); });
}

std::vector<std::string> PresetLoadFailure(const PresetFileResult& preset, const std::string& path) {
  switch (preset.status) {
    case PresetFileStatus::Ok:
      return {};
    case PresetFileStatus::Newer:
      return {Tr("Unable to load preset file: it was saved by a newer version")};
    case PresetFileStatus::Unreadable:
    case PresetFileStatus::Corrupt:
      break;
  }
  return {preset.detail.empty() ? FillIn(Tr("Cannot load preset file \"%s\""), {path})
                                : FillIn(Tr("Cannot load preset file \"%1$s\": %2$s"), {path, preset.detail}),
          Tr("Error: corrupt or invalid preset file")};
}

namespace {

// Every setting's range starts at 0.
std::string OutOfRange(int slot, const std::string& key, int value, int last) {
  // The key is a preset's: it stays as the file spells it.
  return FillIn(Tr("slot %1$s: \"%2$s\" is %3$s, not in 0..%4$s"),
                {std::to_string(slot), key, std::to_string(value), std::to_string(last)});
}

}  // namespace

std::string PresetSlotsProblem(const PresetSlots& slots) {
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    const PresetSlot& slot = slots[std::size_t(s)];
    const int setting = FirstSettingOutOfRange(slot);
    if (setting < 0) continue;
    const SlotSettingDescription& d = DescriptionOf(setting);
    return OutOfRange(s, d.presetKey, RawSettingOf(slot, setting), d.rawMax);
  }
  return std::string();
}

bool WritePresetFile(const wxString& path, const PresetSlots& slots, const SensorNames& names,
                     FileOutcome* outcome) {
  FileOutcome written = FileOutcome::Failure(0);
  // The whole file is made in memory and replaces the old one in one step.
  if (PresetKindOf(path) == PresetKind::Readable) {
    const std::string text = WriteJsonPreset(slots, names);
    written = SaveFileAtomically(path, text.data(), text.size());
  } else {
    wxMemoryOutputStream file;
    if (WriteEncipheredPreset(file, slots)) {
      std::vector<char> bytes(file.GetSize());
      file.CopyTo(bytes.data(), bytes.size());
      written = SaveFileAtomically(path, bytes.data(), bytes.size());
    }
  }
  if (outcome) *outcome = written;
  return written.ok;
}

std::string PresetSaveFailureReason(const FileOutcome& outcome) {
  if (outcome.folderClosed)
    return Tr("the folder is read-only for you, and writing over the file in place could lose it: choose another "
              "folder");
  if (outcome.notRegularFile) return Tr("not a regular file");
  if (outcome.systemError != 0) return ErrnoText(outcome.systemError);
  return std::string();
}

}  // namespace hlv
