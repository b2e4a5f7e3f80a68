// The info bar at the top of the window: a refused MIDI change, a preset
// that cannot be loaded, a lost or found controller and a failed upload are
// said there as well as in the log, and spoken by a screen reader.
#include <utility>

#include <wx/infobar.h>
#include <wx/intl.h>

#include "settings/sensor_settings.h"
#include "ui/main_frame.h"
#include "ui/native_widgets_ui.h"

void MidiMainFrame::ShowInfo(const wxString& text, int icon) {
  if (!infoBar) return;
  // An action belongs to the message that offered it.
  if (infoBar->HasButtonId(ID_SWAP_MIDI)) infoBar->RemoveButton(ID_SWAP_MIDI);
  swapSlots = {{-1, -1}};
  infoBar->ShowMessage(text, icon);
  FitInfoBar();
  // A bar that appears is not spoken by itself; the words are.
  native::Announce(infoBar, text);
}

void MidiMainFrame::FitInfoBar() {
  // Any width: the text wraps rather than widen the window, and the height
  // follows the lines it wraps into (WatchWrappedText).
  infoBar->SetMinSize(wxSize(0, -1));
  // The bar takes room above the rest, which keeps all of its own.
  FitToContents();
}

void MidiMainFrame::FitInfoBarHeight(int height) {
  if (!infoBar->IsShown() || height == infoBar->GetMinSize().y) return;
  infoBar->SetMinSize(wxSize(0, height));
  FitToContents();
}

void MidiMainFrame::DismissInfo() {
  if (!infoBar) return;
  infoBar->Dismiss();
  swapSlots = {{-1, -1}};
  FitToContents();
}

void MidiMainFrame::OfferMidiSwap(int slot, int partner, const hlv::MidiAssignment& request) {
  if (!infoBar || slot < 0 || partner < 0) return;
  infoBar->AddButton(ID_SWAP_MIDI, wxString::Format(_("Swap with %s"), SensorNameText(settings[partner].sensorName)));
  // With a button of its own the bar drops its close button: the user may
  // also leave things as they are.
  if (!infoBar->HasButtonId(wxID_CLOSE)) infoBar->AddButton(wxID_CLOSE);
  swapSlots = {{slot, partner}};
  swapRequest = request;
  swapBasis = StoredMidiAssignments();
  FitInfoBar();  // the buttons leave the text less width
}

void MidiMainFrame::WithdrawStaleSwap() {
  if (swapSlots[0] < 0 || swapBasis == StoredMidiAssignments()) return;
  // The swap was offered for assignments that are gone; the message stays.
  if (infoBar->HasButtonId(ID_SWAP_MIDI)) infoBar->RemoveButton(ID_SWAP_MIDI);
  swapSlots = {{-1, -1}};
  FitInfoBar();
}

void MidiMainFrame::OnSwapMidiAssignments(wxCommandEvent&) {
  const auto [slot, partner] = swapSlots;
  DismissInfo();
  if (slot < 0 || partner < 0 || !settings[slot].present || !settings[partner].present) return;
  hlv::SettingsSnapshot target = CurrentSettings();
  hlv::SwapMidiAssignments(target[slot], target[partner], swapRequest);
  // The partner was the only one holding what was asked for and takes what
  // the asker leaves, so no clash can come of it; it goes the way of every
  // change: undo step and upload.
  ShowSettings(target);
  const wxString first = SensorNameText(settings[slot].sensorName);
  const wxString second = SensorNameText(settings[partner].sensorName);
  RecordChange(wxString::Format(_("Swap MIDI of %s and %s"), first, second));
  LogPlain(wxString::Format(_("MIDI assignments of %s and %s swapped"), first, second));
}
