// The MIDI combos: refusing an assignment that two sensors would share,
// uploading accepted ones, and enabling the combos that apply.
#include <wx/combobox.h>
#include <wx/panel.h>

#include "settings/midi_rules.h"
#include "settings/midi_validator_ui.h"
#include "ui/main_frame.h"

bool MidiMainFrame::CheckMidiAssignment(wxMidiValidator* validator) {
  auto* combo = wxDynamicCast(validator->GetWindow(), wxComboBox);
  if (!combo) return true;

  std::array<hlv::MidiAssignment, hlv::SENSOR_SLOTS> proposed;
  int presentCount = 0;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    proposed[s] = {settings[s].present, settings[s].midiChannel, settings[s].midiMessage, settings[s].midiCC};
    if (settings[s].present) ++presentCount;
  }
  if (presentCount < 2) return true;

  // Overlay the validated combo's selection on the stored assignment.
  const int offset = combo->GetId() - ID_MIDI_CC;
  const int slot = offset / ID_SLOT_STRIDE;
  const int kind = offset % ID_SLOT_STRIDE;
  if (offset < 0 || slot >= hlv::SENSOR_SLOTS || kind > ID_MIDI_CHANNEL - ID_MIDI_CC) return true;
  hlv::MidiField field;
  if (kind == ID_MIDI_CC - ID_MIDI_CC) {
    proposed[slot].cc = combo->GetSelection();
    field = hlv::MidiField::CC;
  } else if (kind == ID_MIDI_MESSAGE - ID_MIDI_CC) {
    proposed[slot].message = combo->GetSelection();
    field = hlv::MidiField::Message;
  } else {
    proposed[slot].channel = combo->GetSelection();
    field = hlv::MidiField::Channel;
  }

  if (!hlv::AnyMidiConflict(proposed)) return true;
  const wxString name = SensorNameText(settings[slot].sensorName);
  LogPlain(wxString::FromUTF8(hlv::MidiRefusalMessage(field, std::string(name.utf8_str()))));
  return false;
}

void MidiMainFrame::OnMidiSelected(wxCommandEvent&) {
  if (panel->Validate() && panel->TransferDataFromWindow()) {
    ScheduleUpload();
  } else {
    panel->TransferDataToWindow();
  }
}

void MidiMainFrame::OnUpdateMidiCC(wxUpdateUIEvent& event) {
  const int slot = SlotOf(event.GetId(), ID_MIDI_CC);
  if (slot < 0 || slot >= hlv::SENSOR_SLOTS) return;
  const hlv::SensorSettings& s = settings[slot];
  event.Enable(s.present && s.midiMessage == hlv::MSG_CONTROL_CHANGE && s.midiChannel < hlv::CHANNEL_DISABLE);
}

void MidiMainFrame::OnUpdateMidiMessage(wxUpdateUIEvent& event) {
  const int slot = SlotOf(event.GetId(), ID_MIDI_MESSAGE);
  if (slot < 0 || slot >= hlv::SENSOR_SLOTS) return;
  const hlv::SensorSettings& s = settings[slot];
  event.Enable(s.present && s.midiChannel < hlv::CHANNEL_DISABLE);
}
