// Finding, choosing, opening and reading back the controller.
#include <wx/choicdlg.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/button.h>

#include <array>
#include <string>
#include <vector>

#include "device/controller.h"
#include "device/discovery.h"
#include "device/timing.h"
#include "device/legacy_probe.h"
#include "device/permission_hint.h"
#include "ui/main_frame.h"
#include "ui/native_widgets_ui.h"

namespace {
const char* const MAKER_WEBSITE = "https://halvane.example/aerolune/downloads";
}  // namespace

wxString SensorNameText(const std::string& name) {
  // The controller sends plain bytes; Latin-1 shows every byte as some
  // character instead of dropping a name that is not valid UTF-8.
  return wxString(name.c_str(), wxConvISO8859_1, name.size());
}

void MidiMainFrame::SendReport(const hlv::Request& request, hlv::Reply* reply) {
  hlv::SendReport(Device(), request, reply);
}

void MidiMainFrame::SendCommand(uint8_t command, hlv::Reply* reply) {
  hlv::SendCommand(Device(), command, reply);
}

bool MidiMainFrame::IsLegacyControllerPresent() {
  if (legacyProbe) return legacyProbe();
  return hlv::AnyLegacyControllerPresent();
}

// Connect's steps, in the order it takes them. Each step that can end the
// attempt returns false once it has said why; Connect then tries again after
// RECONNECT_INTERVAL_MS.

// Once while a controller with legacy firmware stays plugged in.
void MidiMainFrame::WarnOfLegacyController() {
  if (legacyWarned) {
    legacyWarned = IsLegacyControllerPresent();
  } else if (IsLegacyControllerPresent()) {
    legacyWarned = true;
    LogPlain(_("WARNING: a breath controller with legacy firmware was detected"));
    LogPlain(wxString::Format(_("Please download version 4.x or earlier of this software from our website at %s"),
                              MAKER_WEBSITE));
  }
}

// The one to talk to: asked for, and insisted on, when several are plugged in.
size_t MidiMainFrame::ChooseController(const std::vector<hlv::ControllerCandidate>& candidates) {
  if (candidates.size() < 2) return 0;
  wxArrayString choices;
  for (const std::string& entry : hlv::ControllerChoiceEntries(candidates)) choices.Add(wxString::FromUTF8(entry));
  int index;
  do {
    index = wxGetSingleChoiceIndex(_("Please select your controller from the list"), _("Select controller"),
                                   choices, this);
  } while (index < 0);
  return static_cast<size_t>(index);
}

bool MidiMainFrame::OpenController(const hlv::ControllerCandidate& chosen, const wxString& product) {
  hlv::OpenFailure why = hlv::OpenFailure::None;
  device = bus->Open(chosen.path, &why);
  if (!device) {
    // Once per appearance of the controller: every attempt fails the same way.
    if (!openFailureReported) {
      openFailureReported = true;
      LogPlain(wxString::Format(_("%s could not be opened"), product));
      if (why == hlv::OpenFailure::PermissionDenied) LogPlain(wxString::FromUTF8(hlv::UdevRuleHint()));
    }
    return false;
  }
  openFailureReported = false;  // a later failure is news again
  return true;
}

// The controller's settings as read into readBack, and the window's with the
// user's edits laid over them: each setting changed since the controller
// last held the window's stays, every other one is the controller's.
bool MidiMainFrame::ReadBackController(const wxString& product,
                                       std::array<hlv::SensorSettings, hlv::SENSOR_SLOTS>& readBack) {
  readBack = settings;
  try {
    for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
      hlv::ReadSlotSettings(device.get(), s, readBack[s]);
      hlv::SensorSettings merged = readBack[s];
      hlv::LayEditsOver(s, SlotValuesOf(s), edits, merged);
      settings[s] = merged;
      if (settings[s].present) ShowCurveParams(s, settings[s].curveParams);
    }
    EnableMakePermanent(hlv::QueryUnsavedChanges(device.get()));
  } catch (const std::exception& e) {
    device.reset();
    ForgetUnrecordedChanges();
    LogPlain(wxString::Format(_("Error communicating with %s: %s"), product, wxString::FromUTF8(e.what())));
    return false;
  }
  return true;
}

// The merged settings made sendable: edits whose MIDI assignment another
// sensor now sends are undone, and values that no list entry stands for are
// repaired. Both are said, and whatever differs from the controller is to be
// sent.
void MidiMainFrame::SettleMergedSettings(const std::array<hlv::SensorSettings, hlv::SENSOR_SLOTS>& readBack) {
  const hlv::SettledSettings settled = hlv::SettleMergedSettings(readBack, edits, settings, MidiNames());
  for (const std::string& message : settled.messages) LogPlain(wxString::FromUTF8(message));
  settingsUnsent = settled.unsent;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    if (settled.repairs[s].curve) ShowCurveParams(s, settings[s].curveParams);
  }
}

// One page per present slot, named as the controller names the sensor.
void MidiMainFrame::ShowPresentSlotPages() {
  notebook->Freeze();
  if (notebook->GetPageCount() > 0) native::SelectPageKeepingFocus(notebook, 0);
  // The notebook holds the present slots' pages in slot order. When it
  // already does (a controller with the slots of the last one, or of the
  // window's start), the pages stay: taking them out and putting them back
  // restyles every control on them.
  std::vector<wxWindow*> wanted;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    if (settings[s].present) wanted.push_back(pages[s]);
  }
  bool samePages = notebook->GetPageCount() == wanted.size();
  for (size_t i = 0; samePages && i < wanted.size(); ++i) samePages = notebook->GetPage(i) == wanted[i];
  if (!samePages) {
    for (int i = static_cast<int>(notebook->GetPageCount()) - 1; i >= 0; --i) {
      notebook->GetPage(i)->Disable();
      notebook->RemovePage(i);
    }
  }
  int index = 0;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    if (!settings[s].present) continue;
    pages[s]->Enable();
    calibrateButtons[s]->Show(settings[s].canCalibrate);
    pages[s]->Layout();
    const wxString name = SensorNameText(settings[s].sensorName);
    NameSliders(s);
    if (!samePages) {
      notebook->AddPage(pages[s], name, false, s);
    } else if (notebook->GetPageText(index) != name) {
      notebook->SetPageText(index, name);
    }
    ++index;
  }
  FitToContents();
  panel->TransferDataToWindow();
  MarkUsedCCNumbers();
  notebook->Thaw();
}

void MidiMainFrame::Connect() {
  WarnOfLegacyController();

  const std::vector<hlv::ControllerCandidate> candidates = hlv::ListControllerCandidates(*bus);
  if (candidates.empty()) {
    openFailureReported = false;  // the next appearance is reported again
    SchedulePoll(hlv::RECONNECT_INTERVAL_MS);
    return;
  }
  const size_t chosen = ChooseController(candidates);
  // With several plugged in, every line about the chosen one names the unit.
  const wxString product = wxString::FromUTF8(hlv::ControllerUnitName(candidates, chosen));

  std::array<hlv::SensorSettings, hlv::SENSOR_SLOTS> readBack;
  if (!OpenController(candidates[chosen], product) || !ReadBackController(product, readBack)) {
    SchedulePoll(hlv::RECONNECT_INTERVAL_MS);
    return;
  }
  SettleMergedSettings(readBack);
  ShowPresentSlotPages();

  // The controller's settings are where the next change starts from.
  ForgetUnrecordedChanges();
  const wxString connected = wxString::Format(_("%s connected"), product);
  LogPlain(connected);
  SetStatusText(connected, 1);
  // Found while the window runs; the one found at start-up needs no word.
  if (IsShown()) ShowInfo(connected, wxICON_INFORMATION);
  if (settingsUnsent) StartUploadAfterConnect();
  SchedulePoll(hlv::POLL_INTERVAL_MS);
}
