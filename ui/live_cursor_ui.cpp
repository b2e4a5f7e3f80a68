// Placing each slot's live marker on its curve and hiding it when the values
// stop.
#include "plot/live_cursor.h"
#include "plot/xy_plot.h"
#include "ui/main_frame.h"

int MidiMainFrame::SeriesIndex(int slot) const {
  int index = 0;
  for (int s = 0; s < slot; ++s) {
    if (settings[s].present) ++index;
  }
  return index;
}

void MidiMainFrame::ShowLiveValue(int slot, unsigned value) {
  if (slot < 0 || slot >= hlv::SENSOR_SLOTS || !settings[slot].present) return;
  const int series = SeriesIndex(slot);
  LiveMarker& last = liveMarkers[slot];
  // The value the shown marker was placed for, on the same curve, puts it at
  // the same place: only its time-out starts again.
  if (!last.placed || last.value != value || !plot->IsMarkerShown(series)) {
    const hlv::LiveCursor place = hlv::FindLiveCursor(settings[slot].curveTable, value);
    plot->SetMarker(place.pointIndex, place.fraction, series);
    last = LiveMarker{true, value, place.timeoutMs, hlv::LiveInput(place)};
  }
  cursorTimers[slot].StartOnce(last.timeoutMs);
  liveReadings[slot] = hlv::LiveReading{last.input, static_cast<int>(value)};
  ShowLiveReading(slot);
}
