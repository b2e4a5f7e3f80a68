// Saving and loading preset files from the window.
#include <vector>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/slider.h>
#include <wx/panel.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "preset/preset_format.h"
#include "preset/safe_file.h"
#include "ui/main_frame.h"

namespace {
const char* const LAST_PRESET_KEY = "LastPreset";
const char* const PRESET_WILDCARD = "Halvane Presets (*.hlv)|*.hlv";
// Enough for a version-4 file of 255 records; the reader stops at the checksum.
constexpr size_t PRESET_READ_LIMIT = 64 * 1024;

// Keeps the file's name for the next dialogs. The store's file is replaced in
// one step like a preset, so one that cannot be written (a folder in its
// place, no permission) costs one line and leaves nothing behind.
void RememberLastPreset(wxConfig& config, const wxString& fullName) {
  config.Write(LAST_PRESET_KEY, fullName);
#ifdef __WXMSW__
  config.Flush();
#else
  wxMemoryOutputStream text;
  config.Save(text, wxConvUTF8);  // also marks the store as saved, so closing does not retry
  std::vector<char> bytes(text.GetSize());
  text.CopyTo(bytes.data(), bytes.size());
  const wxString file = wxFileConfig::GetLocalFileName(wxTheApp->GetAppName(), wxCONFIG_USE_LOCAL_FILE);
  const hlv::FileOutcome saved = hlv::SaveFileAtomically(file, bytes.data(), bytes.size());
  if (!saved.ok) {
    const wxString reason = saved.notRegularFile ? wxString("not a regular file") : wxSysErrorMsgStr(saved.systemError);
    LogPlain(wxString::Format("Could not remember the last preset in %s (%s)", file, reason));
  }
#endif
}
}  // namespace

void MidiMainFrame::OnSavePreset(wxCommandEvent&) {
  const wxString lastPreset = config.Read(LAST_PRESET_KEY, wxEmptyString);
  const wxString path = wxFileSelector("Save presets", wxEmptyString, lastPreset, "hlv", PRESET_WILDCARD,
                                       wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
  if (path.empty()) return;

  hlv::PresetSlots slots;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) slots[s] = SlotValuesOf(s);

  // The whole file is made in memory and replaces the old one in one step; a
  // failed save leaves an earlier preset of that name as it was.
  wxMemoryOutputStream file;
  bool saved = hlv::WriteEncipheredPreset(file, slots);
  if (saved) {
    std::vector<char> bytes(file.GetSize());
    file.CopyTo(bytes.data(), bytes.size());
    saved = hlv::SaveFileAtomically(path, bytes.data(), bytes.size()).ok;
  }
  if (!saved) {
    LogPlain("Failed to save preset");
    return;
  }
  const wxFileName name(path);
  RememberLastPreset(config, name.GetFullName());
  LogPlain(wxString::Format("Preset %s saved", name.GetName()));
  SetTitle(wxString::Format("%s - %s", MAIN_TITLE, name.GetName()));
}

void MidiMainFrame::OnLoadPreset(wxCommandEvent&) {
  const wxString lastPreset = config.Read(LAST_PRESET_KEY, wxEmptyString);
  const wxString path = wxFileSelector("Load presets", wxEmptyString, lastPreset, "hlv", PRESET_WILDCARD,
                                       wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
  if (!path.empty()) LoadPresetFile(path);
}

void MidiMainFrame::LoadPresetFile(const wxString& path) {
  hlv::PresetReadResult preset;
  std::vector<uint8_t> bytes;
  const hlv::FileOutcome read = hlv::ReadRegularFile(path, PRESET_READ_LIMIT, bytes);
  if (read.ok) {
    wxMemoryInputStream file(bytes.data(), bytes.size());
    preset = hlv::ReadEncipheredPreset(file);
  } else if (read.notRegularFile) {
    wxLogError("can't open file '%s' (not a regular file)", path);
  } else if (read.systemError != 0) {
    wxLogSysError(read.systemError, "can't open file '%s'", path);
  } else {
    wxLogError("can't open file '%s'", path);
  }
  if (preset.status == hlv::PresetStatus::Newer) {
    LogPlain("Unable to load preset file: it was saved by a newer version");
    return;
  }
  if (preset.status != hlv::PresetStatus::Ok) {
    LogPlain("Error: corrupt or invalid preset file");
    return;
  }

  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) ApplySlotValues(s, preset.slots[s]);
  panel->TransferDataToWindow();

  Freeze();
  wxCommandEvent changed;
  OnSettingsChanged(changed);
  const wxFileName name(path);
  RememberLastPreset(config, name.GetFullName());
  LogPlain(wxString::Format("Preset %s loaded", name.GetName()));
  SetTitle(wxString::Format("%s - %s", MAIN_TITLE, name.GetName()));
  Thaw();
}
