// Saving and loading preset files from the window.
#include <vector>

#include <wx/intl.h>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/slider.h>
#include <wx/panel.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>

#include "preset/preset_file.h"
#include "preset/safe_file.h"
#include "ui/main_frame.h"

namespace {
const char* const LAST_PRESET_KEY = "LastPreset";
// Saving offers the enciphered kind first, so a name without an ending stays
// a ".hlv" preset; loading shows both kinds at once unless one is chosen.
wxString SaveWildcard() {
  return _("Halvane Presets (*.hlv)") + "|*.hlv|" + _("Readable Presets (*.json)") + "|*.json";
}
const int READABLE_FILTER = 1;  // "Readable Presets" in SaveWildcard
wxString LoadWildcard() { return _("All Presets (*.hlv;*.json)") + "|*.hlv;*.json|" + SaveWildcard(); }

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
    const wxString reason =
        saved.notRegularFile ? _("not a regular file") : wxString::FromUTF8(hlv::ErrnoText(saved.systemError));
    LogPlain(wxString::Format(_("Could not remember the last preset in %s (%s)"), file, reason));
  }
#endif
}
}  // namespace

void MidiMainFrame::OnSavePreset(wxCommandEvent&) {
  const wxString lastPreset = config.Read(LAST_PRESET_KEY, wxEmptyString);
  wxFileDialog dialog(this, _("Save presets"), wxEmptyString, lastPreset, SaveWildcard(),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return;
  const wxString typed = dialog.GetPath();
  if (typed.empty()) return;
  // A name typed without an extension gets the chosen kind's, so that the
  // load dialog lists the file. The dialog asked about replacing the name as
  // typed; the name with the extension may be another file that exists.
  const hlv::PresetKind chosen =
      dialog.GetFilterIndex() == READABLE_FILTER ? hlv::PresetKind::Readable : hlv::PresetKind::Enciphered;
  const wxString path = wxString::FromUTF8(hlv::PresetSavePath(typed.utf8_string(), chosen));
  if (path != typed && wxFileName::Exists(path)) {
    wxMessageDialog replace(this,
                            wxString::Format(_("A file named \"%s\" already exists. Do you want to replace it?"),
                                             wxFileName(path).GetFullName()),
                            _("Save presets"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    if (replace.ShowModal() != wxID_YES) return;
  }

  hlv::PresetSlots slots;
  hlv::SensorNames names;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    slots[s] = SlotValuesOf(s);
    names[s] = SensorNameText(settings[s].sensorName).utf8_string();
  }

  // The kind follows the name: ".json" is the readable one. A failed save
  // leaves an earlier preset of that name as it was.
  hlv::FileOutcome outcome;
  if (!hlv::WritePresetFile(path, slots, names, &outcome)) {
    LogPlain(_("Failed to save preset"));
    const std::string reason = hlv::PresetSaveFailureReason(outcome);
    if (!reason.empty()) LogPlain(wxString::Format("%s: %s", path, wxString::FromUTF8(reason)));
    return;
  }
  const wxFileName name(path);
  RememberLastPreset(config, name.GetFullName());
  LogPlain(wxString::Format(_("Preset %s saved"), name.GetName()));
  settingsInPresetFile = true;
  SetTitle(wxString::Format("%s - %s", MAIN_TITLE, name.GetName()));
}

void MidiMainFrame::OnLoadPreset(wxCommandEvent&) {
  const wxString lastPreset = config.Read(LAST_PRESET_KEY, wxEmptyString);
  const wxString path = wxFileSelector(_("Load presets"), wxEmptyString, lastPreset, "hlv", LoadWildcard(),
                                       wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
  if (!path.empty()) LoadPresetFile(path);
}

void MidiMainFrame::LoadPresetFile(const wxString& path) {
  const hlv::PresetFileResult preset = hlv::ReadPresetFile(path);
  if (preset.status != hlv::PresetFileStatus::Ok) {
    wxString said;
    for (const std::string& line : hlv::PresetLoadFailure(preset, path.utf8_string())) {
      LogPlain(wxString::FromUTF8(line));
      said += (said.empty() ? "" : "\n") + wxString::FromUTF8(line);
    }
    ShowInfo(said, wxICON_ERROR);
    return;
  }
  for (const std::string& warning : preset.warnings) LogPlain(wxString::Format(_("Warning: %s"), wxString::FromUTF8(warning)));

  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) ApplySlotValues(s, preset.slots[s]);
  panel->TransferDataToWindow();
  MarkUsedCCNumbers();

  Freeze();
  // A preset is kept whole: none of its settings is the controller's.
  edits.MarkAll();
  wxCommandEvent changed;
  OnSettingsChanged(changed);
  const wxFileName name(path);
  RememberLastPreset(config, name.GetFullName());
  RecordChange(wxString::Format(_("Load preset %s"), name.GetName()));
  LogPlain(wxString::Format(_("Preset %s loaded"), name.GetName()));
  settingsInPresetFile = true;
  SetTitle(wxString::Format("%s - %s", MAIN_TITLE, name.GetName()));
  Thaw();
}
