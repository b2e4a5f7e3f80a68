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
  const hlv::LiveCursor place = hlv::FindLiveCursor(settings[slot].curveTable, value);
  plot->SetMarker(place.pointIndex, place.fraction, SeriesIndex(slot));
  cursorTimers[slot].StartOnce(place.timeoutMs);
  liveReadings[slot] = hlv::LiveReading{hlv::LiveInput(place), static_cast<int>(value)};
  ShowLiveReading(slot);
}
