// The Edit menu: taking back and making again every change to the settings.
// Each change keeps what it changed; an undone change goes to the controller
// by the same debounced upload as any other.
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/slider.h>

#include "ui/main_frame.h"

hlv::SettingsSnapshot MidiMainFrame::CurrentSettings() const {
  hlv::SettingsSnapshot snapshot;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) snapshot[s] = SlotValuesOf(s);
  return snapshot;
}

wxString MidiMainFrame::ChangeName(const wxString& what, int slot) const {
  return wxString::Format(_("%s on %s"), what, SensorNameText(settings[slot].sensorName));
}

void MidiMainFrame::RecordChange(const wxString& name, const std::string& mergeKey) {
  const hlv::SettingsSnapshot now = CurrentSettings();
  history.Record(name.utf8_string(), recordedSettings, now, mergeKey);
  recordedSettings = now;
  UpdateEditMenu();
}

void MidiMainFrame::ForgetUnrecordedChanges() {
  recordedSettings = CurrentSettings();
  history.EndMerge();
}

void MidiMainFrame::MarkTitleChanged() {
  const wxString title = GetTitle();
  if (title != MAIN_TITLE && !title.EndsWith("*")) SetTitle(title + "*");
}

void MidiMainFrame::ShowSettings(const hlv::SettingsSnapshot& target) {
  const hlv::SettingsSnapshot now = CurrentSettings();
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    // What changes is the user's edit, kept over the controller's at the
    // next connection.
    const hlv::SlotValues& a = now[s];
    const hlv::SlotValues& b = target[s];
    for (int j = 0; j < hlv::CURVE_PARAMS; ++j) {
      if (a.curveParams[j] != b.curveParams[j]) edits.Mark(s, j);
    }
    if (a.midiChannel != b.midiChannel) edits.Mark(s, hlv::SETTING_MIDI_CHANNEL);
    if (a.midiMessage != b.midiMessage) edits.Mark(s, hlv::SETTING_MIDI_MESSAGE);
    if (a.midiCC != b.midiCC) edits.Mark(s, hlv::SETTING_MIDI_CC);
    if (a.deviceOption != b.deviceOption) edits.Mark(s, hlv::SETTING_DEVICE_OPTION);
    ApplySlotValues(s, target[s]);
  }
  panel->TransferDataToWindow();
  MarkUsedCCNumbers();
  recordedSettings = CurrentSettings();
  RefreshCurves();
  ScheduleUpload();
  MarkTitleChanged();
}

void MidiMainFrame::UpdateEditMenu() {
  wxMenuBar* menuBar = GetMenuBar();
  if (!menuBar) return;
  const wxString undoName = wxString::FromUTF8(history.UndoName());
  const wxString redoName = wxString::FromUTF8(history.RedoName());
  menuBar->SetLabel(wxID_UNDO, (history.CanUndo() ? wxString::Format(_("&Undo %s"), undoName) : _("&Undo")) +
                                   "\tCtrl+Z");
  menuBar->SetLabel(wxID_REDO, (history.CanRedo() ? wxString::Format(_("&Redo %s"), redoName) : _("&Redo")) +
                                   "\tCtrl+Shift+Z");
  menuBar->Enable(wxID_UNDO, history.CanUndo());
  menuBar->Enable(wxID_REDO, history.CanRedo());
}

void MidiMainFrame::OnUndo(wxCommandEvent&) {
  if (!history.CanUndo()) return;
  const wxString name = wxString::FromUTF8(history.UndoName());
  ShowSettings(history.Undo(CurrentSettings()));
  LogPlain(wxString::Format(_("Undone: %s"), name));
  UpdateEditMenu();
}

void MidiMainFrame::OnRedo(wxCommandEvent&) {
  if (!history.CanRedo()) return;
  const wxString name = wxString::FromUTF8(history.RedoName());
  ShowSettings(history.Redo(CurrentSettings()));
  LogPlain(wxString::Format(_("Redone: %s"), name));
  UpdateEditMenu();
}

void MidiMainFrame::OnSliderReleased(wxScrollEvent& event) {
  // A drag or a key step is over: the next slider event begins a new step.
  history.EndMerge();
  event.Skip();
}
