#include "preset/preset_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <istream>
#include <new>

#include <wx/filename.h>
#include <wx/log.h>

#include "app/translations.h"

namespace hlv {

// Judges by the name alone and never opens the file. GetExt gives the last extension without its
// dot, so "take.1.JSON" is compared as "json".
PresetKind PresetKindOf(const wxString& path) {
  return wxFileName(path).GetExt().Lower() == "json" ? PresetKind::Readable : PresetKind::Enciphered;
}

namespace {

bool EndsWithIgnoringCase(const std::string& text, const std::string& ending) {
  // The reverse comparison below runs for the length of the ending, so a shorter text would be
  // read past its start.
  if (text.size() < ending.size()) return false;
  return std::equal(ending.rbegin(), ending.rend(), text.rbegin(), [](char a, char b) {
    // tolower is undefined for negative values other than EOF, and bytes of UTF-8 text can be
    // negative as plain char.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

// An empty name stays empty instead of becoming a bare ".hlv". A typed ending wins over the chosen
// kind: "a.json" stays as it is even with Enciphered chosen, and WritePresetFile then writes it as
// readable.
std::string PresetSavePath(const std::string& typed, PresetKind chosen) {
  if (typed.empty() || EndsWithIgnoringCase(typed, ".hlv") || EndsWithIgnoringCase(typed, ".json")) return typed;
  return typed + (chosen == PresetKind::Readable ? ".json" : ".hlv");
}

namespace {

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
  PresetFileResult result(ReadPresetBytesOfKind(bytes, readable ? PresetKind::Readable : PresetKind::Enciphered));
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
  return PresetFileResult(ReadPresetBytesOfEitherKind(bytes));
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

bool WritePresetFile(const wxString& path, const PresetSlots& slots, const SensorNames& names,
                     FileOutcome* outcome) {
  FileOutcome written = FileOutcome::Failure(0);
  // The whole file is made in memory and replaces the old one in one step.
  if (PresetKindOf(path) == PresetKind::Readable) {
    const std::string text = WriteJsonPreset(slots, names);
    written = SaveFileAtomically(path, text.data(), text.size());
  } else {
    const std::vector<uint8_t> bytes = EncipheredPresetBytes(slots);
    written = SaveFileAtomically(path, bytes.data(), bytes.size());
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
