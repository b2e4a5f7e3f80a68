// Placing each slot's live marker on its curve and hiding it when the values
// stop; while nothing of the window can be seen, only keeping the values.
#include <chrono>

#include <wx/event.h>

#include "plot/live_cursor.h"
#include "plot/readouts.h"
#include "plot/xy_plot.h"
#include "ui/calibration_dialog_ui.h"
#include "ui/main_frame.h"
#include "ui/native_widgets_ui.h"

int MidiMainFrame::SeriesIndex(int slot) const {
  int index = 0;
  for (int s = 0; s < slot; ++s) {
    if (settings[s].present) ++index;
  }
  return index;
}

MidiMainFrame::LiveMarker& MidiMainFrame::KnownMarker(int slot, unsigned value) {
  LiveMarker& last = liveMarkers[slot];
  if (!last.known || last.value != value) {
    const hlv::LiveCursor place = hlv::FindLiveCursor(settings[slot].curveTable, value);
    last = LiveMarker{true, value, place, hlv::LiveInput(place), false};
  }
  return last;
}

void MidiMainFrame::ShowLiveValue(int slot, unsigned value) {
  if (slot < 0 || slot >= hlv::SENSOR_SLOTS || !settings[slot].present) return;
  const LiveMarker& last = KnownMarker(slot, value);
  liveReadings[slot] = hlv::LiveReading{last.input, hlv::LiveOutput(settings[slot].curveTable, last.place), value};
  if (calibrationDialog && slot == calibrationSlot) {
    const std::string name = SensorNameText(settings[slot].sensorName).utf8_string();
    calibrationDialog->ShowValue(static_cast<int>(value),
                                 wxString::FromUTF8(hlv::LiveReadoutText(name, liveReadings[slot])));
  }
  if (IsUnseen()) {
    // The marker waits for the window to be shown. Re-arming the time-out
    // twenty times a second would be most of the work left: it runs out as
    // armed and starts again if values came meanwhile.
    if (cursorTimers[slot].IsRunning()) {
      valuesWhileArmed[slot] = true;
    } else {
      cursorTimers[slot].StartOnce(last.place.timeoutMs);
    }
    return;
  }
  cursorTimers[slot].StartOnce(last.place.timeoutMs);
  PlaceMarker(slot);
  ShowLiveReading(slot);
}

void MidiMainFrame::PlaceMarker(int slot) {
  LiveMarker& last = KnownMarker(slot, liveReadings[slot]->reported);
  // The curve may have changed since the value came: the reading follows it.
  liveReadings[slot]->input = last.input;
  liveReadings[slot]->output = hlv::LiveOutput(settings[slot].curveTable, last.place);
  const int series = SeriesIndex(slot);
  // The value the shown marker was placed for, on the same curve, puts it at
  // the same place: only its time-out starts again.
  if (last.placed && plot->IsMarkerShown(series)) return;
  plot->SetMarker(last.place.pointIndex, last.place.fraction, series);
  last.placed = true;
}

void MidiMainFrame::OnIconize(wxIconizeEvent& event) {
  event.Skip();
  SetUnseen(event.IsIconized(), unseenHidden);
}

void MidiMainFrame::SetUnseen(bool iconized, bool hidden) {
  const bool wasUnseen = IsUnseen();
  // What the background poll saw is kept as any value kept unseen; the
  // window shows it all below.
  if (wasUnseen && !iconized && !hidden) TakeDeviceBack();
  unseenIconized = iconized;
  unseenHidden = hidden;
  if (wasUnseen && !IsUnseen()) ShowLiveState();
}

bool MidiMainFrame::SendIdleEvents(wxIdleEvent& event) {
  if (IsUnseen()) return false;
  return wxFrame::SendIdleEvents(event);
}

void MidiMainFrame::KeepSeenValues(const hlv::BackgroundPoll::Seen& seen) {
  const auto now = hlv::BackgroundPoll::Clock::now();
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    if (!seen.fresh[s] || !settings[s].present) continue;
    const auto value = static_cast<unsigned>(seen.fresh[s]->value);
    const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(now - seen.fresh[s]->when).count();
    const int timeoutMs = KnownMarker(s, value).place.timeoutMs;
    if (age >= timeoutMs) {
      // Its values stopped meanwhile, longer ago than its marker stays.
      cursorTimers[s].Stop();
      valuesWhileArmed[s] = false;
      liveReadings[s].reset();
      continue;
    }
    ShowLiveValue(s, value);
    // The marker stays for what is left of its time, not for all of it.
    cursorTimers[s].StartOnce(static_cast<int>(timeoutMs - age));
    valuesWhileArmed[s] = false;
  }
}

// Markers, readings and description as the live values kept while nothing
// could be seen: a slot whose values stopped meanwhile has none.
void MidiMainFrame::ShowLiveState() {
  // From now on every value arms its time-out again.
  valuesWhileArmed.fill(false);
  {
    XYPlot::MarkerBatch onePaint(*plot);
    const ReadingsBatch oneUpdate(*this);
    for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
      if (!settings[s].present) continue;
      if (liveReadings[s]) {
        PlaceMarker(s);
      } else {
        plot->HideMarker(SeriesIndex(s));
      }
      ShowLiveReading(s);
    }
    accessibleStale = false;  // told at once below, not again as the batch ends
  }
  UpdateAccessibleReadings(true);
}
