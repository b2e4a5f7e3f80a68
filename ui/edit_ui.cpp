// The Edit menu: taking back and making again every change to the settings.
// Each change keeps what it changed; an undone change goes to the controller
// by the same debounced upload as any other.
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/slider.h>

#include "settings/midi_rules.h"
#include "preset/shape_files.h"
#include "settings/setting_request.h"
#include "settings/settings_snippet.h"
#include "ui/main_frame.h"

// The error decides which fields of `problem` are read: NotASetting takes the line and the value,
// MissingSetting and PartialMidi only the setting. None gives an empty text.
wxString SnippetProblemText(const hlv::SnippetProblem& problem) {
  const wxString setting = wxString::FromUTF8(problem.setting);
  const wxString value = wxString::FromUTF8(problem.value);
  switch (problem.error) {
    case hlv::SnippetError::None:
      break;
    case hlv::SnippetError::NoHeader:
      return wxString::Format(_("The text has no line \"%s\""), hlv::SNIPPET_HEADER);
    case hlv::SnippetError::NotASetting:
      return wxString::Format(_("Line %d, \"%s\", is not a setting with its value"), problem.line, value);
    case hlv::SnippetError::UnknownSetting:
      return wxString::Format(_("Line %d: there is no setting \"%s\""), problem.line, setting);
    case hlv::SnippetError::RepeatedSetting:
      return wxString::Format(_("Line %d: \"%s\" is given twice"), problem.line, setting);
    case hlv::SnippetError::BadValue:
      return wxString::Format(_("Line %d: \"%s\" cannot be \"%s\""), problem.line, setting, value);
    case hlv::SnippetError::MissingSetting:
      return wxString::Format(_("\"%s\" is missing"), setting);
    case hlv::SnippetError::PartialMidi:
      return wxString::Format(_("\"%s\" is missing: a MIDI assignment needs all three MIDI lines"), setting);
  }
  return wxString();
}

// Returns a copy covering every slot, present or not, so a caller can alter it or keep it as the
// "before" of a change.
hlv::SettingsSnapshot MidiMainFrame::CurrentSettings() const {
  hlv::SettingsSnapshot snapshot;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) snapshot[s] = SlotValuesOf(s);
  return snapshot;
}

wxString MidiMainFrame::ChangeName(const wxString& what, int slot) const {
  return wxString::Format(_("%s on %s"), what, SensorNameText(settings[slot].sensorName));
}

// Call this after the window already shows the change: the step runs from recordedSettings, left
// by the previous one, to what the window holds now. Then `now` becomes the start of the next
// step, so a change that skips this would slip into the following step.
void MidiMainFrame::RecordChange(const wxString& name, const std::string& mergeKey) {
  const hlv::SettingsSnapshot now = CurrentSettings();
  history.Record(name.utf8_string(), recordedSettings, now, mergeKey);
  recordedSettings = now;
  UpdateEditMenu();
}

void MidiMainFrame::ForgetUnrecordedChanges() {
  recordedSettings = CurrentSettings();
  // Without this the next change could merge into a step recorded before the settings were
  // replaced.
  history.EndMerge();
}

void MidiMainFrame::MarkTitleChanged() {
  const wxString title = GetTitle();
  // MAIN_TITLE by itself gets no mark, and a title that ends in one gets no second: "x" becomes
  // "x*" and stays so.
  if (title != MAIN_TITLE && !title.EndsWith("*")) SetTitle(title + "*");
}

// Records nothing in the history; callers do that afterwards, once the window holds `target`. Only
// values that differ are marked as edits, so pasting a curve that differs in one parameter marks
// that one and leaves the others to the controller.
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
  // The validators copy the stored values into the controls, so this has to follow the loop that
  // stores them.
  panel->TransferDataToWindow();
  MarkUsedCCNumbers();
  RefreshCurves();
  ScheduleUpload();
  MarkTitleChanged();
}

void MidiMainFrame::UpdateEditMenu() {
  wxMenuBar* menuBar = GetMenuBar();
  // Without a menu bar there is nothing to label.
  if (!menuBar) return;
  const wxString undoName = wxString::FromUTF8(history.UndoName());
  const wxString redoName = wxString::FromUTF8(history.RedoName());
  // SetLabel replaces the whole label, shortcut included, so the part after the tab has to be
  // given again each time.
  menuBar->SetLabel(wxID_UNDO, (history.CanUndo() ? wxString::Format(_("&Undo %s"), undoName) : _("&Undo")) +
                                   "\tCtrl+Z");
  menuBar->SetLabel(wxID_REDO, (history.CanRedo() ? wxString::Format(_("&Redo %s"), redoName) : _("&Redo")) +
                                   "\tCtrl+Shift+Z");
  menuBar->Enable(wxID_UNDO, history.CanUndo());
  menuBar->Enable(wxID_REDO, history.CanRedo());
}

void MidiMainFrame::OnUndo(wxCommandEvent&) { StepThroughHistory(true); }

void MidiMainFrame::OnRedo(wxCommandEvent&) { StepThroughHistory(false); }

void MidiMainFrame::StepThroughHistory(bool back) {
  if (!(back ? history.CanUndo() : history.CanRedo())) return;
  // Read before the step is taken: afterwards the history's next undo or redo is a different one.
  const wxString name = wxString::FromUTF8(back ? history.UndoName() : history.RedoName());
  // Taking a switch back (or again) switches; the side left keeps what it shows.
  if (back ? history.UndoIsABSwitch() : history.RedoIsABSwitch()) abCompare.Switch(CurrentSettings());
  ShowSettings(back ? history.Undo(CurrentSettings()) : history.Redo(CurrentSettings()));
  // A step through the history is not recorded as a change, but the next change must start from
  // the settings it brought back.
  recordedSettings = CurrentSettings();
  LogPlain(wxString::Format(back ? _("Undone: %s") : _("Redone: %s"), name));
  UpdateEditMenu();
  ShowActiveAB();
}

void MidiMainFrame::OnSliderReleased(wxScrollEvent& event) {
  // A drag or a key step is over: the next slider event begins a new step.
  history.EndMerge();
  // Lets the event go on to the other handlers and the slider's own processing.
  event.Skip();
}

int MidiMainFrame::CurrentSlot() const {
  const int page = notebook->GetSelection();
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    // A page's position is not its slot when some sensors have no page: with pages for slots 0 and
    // 2 only, selection 1 is pages[2] and gives 2. The wxNOT_FOUND test comes first because -1
    // cast to size_t would be a huge index.
    if (page != wxNOT_FOUND && notebook->GetPage(static_cast<size_t>(page)) == pages[s]) return s;
  }
  return -1;
}

void MidiMainFrame::OnCopySensorSettings(wxCommandEvent& event) {
  const int slot = CurrentSlot();
  if (slot < 0) return;
  const hlv::SlotValues values = SlotValuesOf(slot);
  hlv::SensorSnippet snippet;
  snippet.curveParams = values.curveParams;
  // Both copy commands arrive here and differ only in this part. Without it, pasting the snippet
  // leaves the receiving sensor's MIDI assignment alone. The device option is copied by neither.
  if (event.GetId() == ID_COPY_SENSOR_WITH_MIDI) {
    snippet.midi = hlv::SnippetMidi{values.midiChannel, values.midiMessage, values.midiCC};
  }
  const wxString text = wxString::FromUTF8(hlv::FormatSnippet(snippet));
  wxClipboardLocker clipboard;
  // The clipboard takes ownership of the data object. When it could not be opened, the test stops
  // before `new`, so no object is left over. The locker closes the clipboard on either way out.
  if (!clipboard || !wxTheClipboard->SetData(new wxTextDataObject(text))) {
    LogPlain(_("The clipboard cannot be used"));
    return;
  }
  // The text stays on the clipboard after the program ends.
  wxTheClipboard->Flush();
  LogPlain(wxString::Format(_("Settings of %s copied"), SensorNameText(settings[slot].sensorName)));
}

void MidiMainFrame::OnPasteSensorSettings(wxCommandEvent&) {
  const int slot = CurrentSlot();
  if (slot < 0) return;
  wxString text;
  {
    // The inner block closes the clipboard before the paste begins. If it cannot be opened or
    // holds no text, `text` stays empty and PasteSensorSettings reports that.
    wxClipboardLocker clipboard;
    wxTextDataObject data;
    if (!!clipboard && wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data)) {
      text = data.GetText();
    }
  }
  PasteSensorSettings(slot, text);
}

// All or nothing: the snippet goes into a copy of the settings, and the window, the history and
// the upload see it only after parsing and the clash test have passed. Returns true only then.
bool MidiMainFrame::PasteSensorSettings(int slot, const wxString& text) {
  const wxString sensor = SensorNameText(settings[slot].sensorName);
  hlv::SnippetProblem problem;
  const auto snippet = hlv::ParseSnippet(text.utf8_string(), &problem);
  if (!snippet) {
    LogPlain(wxString::Format(_("Cannot paste sensor settings into %s"), sensor));
    LogPlain(text.empty() ? wxString(_("The clipboard holds no text")) : SnippetProblemText(problem));
    return false;
  }
  hlv::SettingsSnapshot target = CurrentSettings();
  hlv::SlotValues& values = target[slot];
  values.curveParams = snippet->curveParams;
  if (snippet->midi) {
    // The same rule as a combo change: no two sensors on one MIDI stream.
    const hlv::MidiField field = snippet->midi->channel != values.midiChannel   ? hlv::MidiField::Channel
                                 : snippet->midi->message != values.midiMessage ? hlv::MidiField::Message
                                                                                : hlv::MidiField::CC;
    // `field` is chosen before these lines because it compares the snippet with the values they
    // overwrite. It names the first difference in the order channel, message, CC: the same channel
    // with another message gives Message.
    values.midiChannel = snippet->midi->channel;
    values.midiMessage = snippet->midi->message;
    values.midiCC = snippet->midi->cc;
    if (MidiClashRefused(target, slot, field)) return false;
  }
  ShowSettings(target);
  RecordChange(ChangeName(_("Paste"), slot));
  LogPlain(wxString::Format(_("Settings pasted into %s"), sensor));
  return true;
}

void MidiMainFrame::OnSwitchAB(wxCommandEvent&) {
  // Taken before the switch: it is both what the side being left keeps and where the undo step
  // starts.
  const hlv::SettingsSnapshot before = CurrentSettings();
  const hlv::SettingsSnapshot other = abCompare.Switch(before);
  ShowSettings(other);
  // Active() is asked after Switch, so it names the side just reached.
  const wxString name = abCompare.Active() == 0 ? _("Switch to A") : _("Switch to B");
  const hlv::SettingsSnapshot now = CurrentSettings();
  // Recorded directly rather than through RecordChange, to pass the final `true` that marks an A/B
  // switch. StepThroughHistory asks for that mark, so that undoing the step also changes the
  // active side.
  history.Record(name.utf8_string(), before, now, std::string(), true);
  recordedSettings = now;
  UpdateEditMenu();
  ShowActiveAB();
}

void MidiMainFrame::ShowActiveAB() {
  const bool onA = abCompare.Active() == 0;
  // Status fields count from 0, so this is the third one.
  SetStatusText(onA ? _("Settings A") : _("Settings B"), 2);
  const wxString other = onA ? _("S&witch to B") : _("S&witch to A");
  if (abButton->GetLabel() != other) abButton->SetLabel(other);
  if (wxMenuBar* menuBar = GetMenuBar()) {
    menuBar->SetLabel(ID_AB_SWITCH, wxString(onA ? _("Switch to &B") : _("Switch to &A")) + "\tCtrl+B");
  }
}

bool MidiMainFrame::MidiClashRefused(const hlv::SettingsSnapshot& target, int slot, hlv::MidiField field) {
  // Starts from the stored assignments and replaces channel, message and CC of every slot, so the
  // test sees the settings as they would be, before anything is shown.
  std::array<hlv::MidiAssignment, hlv::SENSOR_SLOTS> proposed = StoredMidiAssignments();
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    proposed[s].channel = target[s].midiChannel;
    proposed[s].message = target[s].midiMessage;
    proposed[s].cc = target[s].midiCC;
  }
  // The slot is both the one refused and the one whose change caused the clash. No swap is
  // offered, as offerSwap keeps its default of false.
  return RefuseMidiClash(proposed, slot, field, slot);
}

void MidiMainFrame::ApplyHandedRequest(const std::string& text) {
  const auto request = hlv::DecodeHandOff(text);
  if (!request) {
    LogPlain(_("hlvctl handed over a change this window cannot read"));
    return;
  }
  std::array<bool, hlv::SENSOR_SLOTS> present{};
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) present[s] = settings[s].present;
  const int slot = hlv::ResolveSensor(request->sensor, MidiNames(), present);
  if (slot < 0) {
    LogPlain(wxString::Format(_("hlvctl asked for a change of sensor \"%s\", which the controller does not have"),
                              wxString::FromUTF8(request->sensor)));
    return;
  }
  // A shape request ends inside this block; what follows handles a single setting.
  if (request->kind == hlv::SettingRequest::Kind::Shape) {
    // The list outlives the shape found in it.
    const std::vector<hlv::CurveShape> shapes = hlv::AllShapes(hlv::ReadUserShapes(shapesFolder, nullptr));
    const hlv::CurveShape* shape = hlv::FindShape(shapes, request->shape);
    if (!shape) {
      LogPlain(wxString::Format(_("hlvctl asked for shape \"%s\", which this window does not know"),
                                wxString::FromUTF8(request->shape)));
      return;
    }
    ApplyShapeTo(slot, *shape);
    return;
  }
  hlv::SettingsSnapshot target = CurrentSettings();
  hlv::SetSetting(target[slot], request->setting, request->value);
  const hlv::MidiField field = request->setting == hlv::SETTING_MIDI_CHANNEL   ? hlv::MidiField::Channel
                               : request->setting == hlv::SETTING_MIDI_MESSAGE ? hlv::MidiField::Message
                                                                               : hlv::MidiField::CC;
  // Settings below CURVE_PARAMS are curve parameters and cannot cause a MIDI clash. For them
  // `field` falls through to CC above, but the first test is false and it goes unused.
  if (request->setting >= hlv::CURVE_PARAMS && MidiClashRefused(target, slot, field)) return;
  // Shown first, then recorded, since RecordChange reads the new settings from the window.
  ShowSettings(target);
  const wxString name = wxString::FromUTF8(hlv::SettingName(request->setting));
  RecordChange(ChangeName(name, slot));
  LogPlain(wxString::Format(_("hlvctl set %s of %s to %s"), name, SensorNameText(settings[slot].sensorName),
                            wxString::FromUTF8(hlv::SettingValueText(request->setting, request->value))));
}
