// The MIDI combos: refusing an assignment that two sensors would share,
// uploading accepted ones, and enabling the combos that apply.
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/panel.h>

#include "settings/midi_rules.h"
#include "settings/midi_validator_ui.h"
#include "ui/control_help.h"
#include "ui/main_frame.h"
#include "ui/native_widgets_ui.h"

// Called from the combo's validator before the data transfer, so the settings still hold the old
// assignment while the combo already shows the new one. The check works on a copy and leaves the
// settings alone; true lets the change through.
bool MidiMainFrame::CheckMidiAssignment(wxMidiValidator* validator) {
  auto* combo = wxDynamicCast(validator->GetWindow(), wxComboBox);
  if (!combo) return true;

  std::array<hlv::MidiAssignment, hlv::SENSOR_SLOTS> proposed = StoredMidiAssignments();
  int presentCount = 0;
  for (const hlv::MidiAssignment& assignment : proposed) presentCount += assignment.present ? 1 : 0;
  // A clash needs two present sensors, so with fewer there is nothing to compare.
  if (presentCount < 2) return true;

  // Overlay the validated combo's selection on the stored assignment.
  const int offset = combo->GetId() - ID_MIDI_CC;
  const int slot = offset / ID_SLOT_STRIDE;
  const int kind = offset % ID_SLOT_STRIDE;
  // Each slot's ids lie one stride after the previous slot's, which makes the quotient the slot
  // and the remainder the combo kind. The sign of offset needs its own test, because integer
  // division rounds towards zero and a small negative offset would pass as slot 0. Nothing may
  // index proposed before this line.
  if (offset < 0 || slot >= hlv::SENSOR_SLOTS || kind > ID_MIDI_CHANNEL - ID_MIDI_CC) return true;
  hlv::MidiField field;
  int* value;
  if (kind == ID_MIDI_CC - ID_MIDI_CC) {
    value = &proposed[slot].cc;
    field = hlv::MidiField::CC;
  } else if (kind == ID_MIDI_MESSAGE - ID_MIDI_CC) {
    value = &proposed[slot].message;
    field = hlv::MidiField::Message;
  } else {
    value = &proposed[slot].channel;
    field = hlv::MidiField::Channel;
  }
  // An unchanged combo fails only on a clash already stored, which the note
  // then names as such.
  const bool changed = *value != combo->GetSelection();
  *value = combo->GetSelection();

  // Passing -1 for an unchanged combo makes the note look for a clash among all the slots and
  // leaves no swap partner.
  return !RefuseMidiClash(proposed, slot, field, changed ? slot : -1, true);
}

// Returns true when the proposal clashes and has been reported, false when it may go ahead. The
// proposal is not stored here, so the caller must keep it out of the settings.
bool MidiMainFrame::RefuseMidiClash(const std::array<hlv::MidiAssignment, hlv::SENSOR_SLOTS>& proposed, int slot,
                                    hlv::MidiField field, int changedSlot, bool offerSwap) {
  if (!hlv::AnyMidiConflict(proposed)) return false;
  const std::array<std::string, hlv::SENSOR_SLOTS> names = MidiNames();
  const std::string note = hlv::MidiConflictNote(proposed, names, changedSlot);
  const wxString refusal = wxString::FromUTF8(hlv::MidiRefusalMessage(field, names[slot]));
  LogPlain(refusal);
  if (!note.empty()) LogPlain(wxString::FromUTF8(note));
  ShowInfo(note.empty() ? refusal : refusal + "\n" + wxString::FromUTF8(note), wxICON_WARNING);
  // The stored assignments are read afresh because the swap needs what the slot has now as well as
  // what it asked for.
  if (offerSwap) OfferMidiSwap(slot, hlv::MidiSwapPartner(StoredMidiAssignments(), proposed, changedSlot), proposed[slot]);
  return true;
}

std::array<hlv::MidiAssignment, hlv::SENSOR_SLOTS> MidiMainFrame::StoredMidiAssignments() const {
  std::array<hlv::MidiAssignment, hlv::SENSOR_SLOTS> stored;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) stored[s] = hlv::MidiAssignmentOf(settings[s]);
  return stored;
}

std::array<std::string, hlv::SENSOR_SLOTS> MidiMainFrame::MidiNames() const {
  hlv::MidiSensorNames names;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) names[s] = SensorNameText(settings[s].sensorName).utf8_string();
  return names;
}

// Builds the help from the stored assignments, so it has to run after a change has reached the
// settings, as OnMidiSelected does after its transfer.
void MidiMainFrame::MarkUsedCCNumbers() {
  const std::array<hlv::MidiAssignment, hlv::SENSOR_SLOTS> stored = StoredMidiAssignments();
  const hlv::MidiSensorNames names = MidiNames();
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    auto* combo = wxDynamicCast(FindWindow(ID_MIDI_CC + ID_SLOT_STRIDE * s), wxComboBox);
    if (!combo) continue;
    // The explanation first, then the numbers on a line of their own.
    const wxString help = wxString::FromUTF8(
        hlv::HelpWithNote(hlv::SettingHelp(hlv::SETTING_MIDI_CC), hlv::MidiCCUsersNote(stored, names, s)));
    native::Explain(combo, help);
  }
  WithdrawStaleSwap();
}

void MidiMainFrame::OnMidiSelected(wxCommandEvent& event) {
  // Validate() runs the validators of the panel's controls, which leads to CheckMidiAssignment.
  // Only if they accept does the transfer write the combos into their fields, and the marking,
  // upload and change record below depend on those new values.
  if (panel->Validate() && panel->TransferDataFromWindow()) {
    const int offset = event.GetId() - ID_MIDI_CC;
    const int kind = offset % ID_SLOT_STRIDE;
    const int setting = kind == ID_MIDI_CC - ID_MIDI_CC        ? hlv::SETTING_MIDI_CC
                        : kind == ID_MIDI_MESSAGE - ID_MIDI_CC ? hlv::SETTING_MIDI_MESSAGE
                                                               : hlv::SETTING_MIDI_CHANNEL;
    if (offset >= 0) edits.Mark(offset / ID_SLOT_STRIDE, setting);
    MarkUsedCCNumbers();
    ScheduleUpload();
    const wxString what = setting == hlv::SETTING_MIDI_CC        ? _("MIDI CC")
                          : setting == hlv::SETTING_MIDI_MESSAGE ? _("MIDI Message")
                                                                 : _("MIDI Channel");
    if (offset >= 0) RecordChange(ChangeName(what, offset / ID_SLOT_STRIDE));
  } else {
    // A refused choice never reached its field, so copying the fields back returns the combo to
    // the stored entry.
    panel->TransferDataToWindow();
  }
}

void MidiMainFrame::OnUpdateMidiCC(wxUpdateUIEvent& event) {
  const int slot = SlotOf(event.GetId(), ID_MIDI_CC);
  if (slot < 0 || slot >= hlv::SENSOR_SLOTS) return;
  const hlv::SensorSettings& s = settings[slot];
  // The number matters only for Control Change on an enabled channel, the same condition under
  // which the conflict rule compares it.
  event.Enable(s.present && s.midiMessage == hlv::MSG_CONTROL_CHANGE && s.midiChannel < hlv::CHANNEL_DISABLE);
}

void MidiMainFrame::OnUpdateMidiMessage(wxUpdateUIEvent& event) {
  const int slot = SlotOf(event.GetId(), ID_MIDI_MESSAGE);
  if (slot < 0 || slot >= hlv::SENSOR_SLOTS) return;
  const hlv::SensorSettings& s = settings[slot];
  // Disabling the channel turns off this combo and the CC one together; choosing Aftertouch turns
  // off only the CC one.
  event.Enable(s.present && s.midiChannel < hlv::CHANNEL_DISABLE);
}
