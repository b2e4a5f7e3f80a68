#include "preset/preset_file.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

namespace hlv {

namespace {

// Far more than any readable preset needs; a larger file is not one.
constexpr size_t READABLE_PRESET_MAX_BYTES = 1 << 20;

bool ReadAll(wxInputStream& in, std::string& text) {
  char buffer[4096];
  while (true) {
    in.Read(buffer, sizeof buffer);
    const size_t got = in.LastRead();
    text.append(buffer, got);
    if (text.size() > READABLE_PRESET_MAX_BYTES) return false;
    if (in.Eof() || got == 0) return in.GetLastError() == wxSTREAM_EOF || in.GetLastError() == wxSTREAM_NO_ERROR;
  }
}

}  // namespace

PresetKind PresetKindOf(const wxString& path) {
  return wxFileName(path).GetExt().Lower() == "json" ? PresetKind::Readable : PresetKind::Enciphered;
}

SensorNames DefaultSensorNames() {
  SensorNames names;
  for (int s = 0; s < SENSOR_SLOTS; ++s) names[size_t(s)] = defaultSensorNames[s];
  return names;
}

PresetFileResult ReadPresetFile(const wxString& path) {
  PresetFileResult result;
  wxFileInputStream file(path);
  if (!file.IsOk()) {
    result.detail = wxSysErrorMsgStr(wxSysErrorCode()).utf8_string();
    return result;
  }

  if (PresetKindOf(path) == PresetKind::Enciphered) {
    const PresetReadResult preset = ReadEncipheredPreset(file);
    result.status = preset.status == PresetStatus::Ok      ? PresetFileStatus::Ok
                    : preset.status == PresetStatus::Newer ? PresetFileStatus::Newer
                                                           : PresetFileStatus::Corrupt;
    if (result.status == PresetFileStatus::Ok) result.slots = preset.slots;
    return result;
  }

  std::string text;
  if (!ReadAll(file, text)) {
    result.status = text.size() > READABLE_PRESET_MAX_BYTES ? PresetFileStatus::Corrupt : PresetFileStatus::Unreadable;
    result.detail = text.size() > READABLE_PRESET_MAX_BYTES ? "too large for a preset" : "the file cannot be read";
    return result;
  }
  JsonPresetResult preset = ReadJsonPreset(text);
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

bool WritePresetFile(const wxString& path, const PresetSlots& slots, const SensorNames& names) {
  wxTempFileOutputStream file(path);
  bool written = file.IsOk();
  if (written) {
    if (PresetKindOf(path) == PresetKind::Readable) {
      const std::string text = WriteJsonPreset(slots, names);
      written = file.WriteAll(text.data(), text.size());
    } else {
      written = WriteEncipheredPreset(file, slots);
    }
  }
  written = written && file.Close();
  if (!written) file.Discard();
  return written;
}

}  // namespace hlv
