// The numbers the window shows beside the curves, as text (the sliders'
// values are settings/slot_description.h's): the live input -> output of each
// sensor, the curve point under the mouse,
// and the plot's description for screen readers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plot/live_cursor.h"
#include "settings/sensor_settings.h"

namespace hlv {

// Assistive technology hears of changed live readings and of the plot's
// description at most once in this time: up to five changes (four readings
// and the description) a second, and what it reads is never older.
constexpr int ACCESSIBLE_READINGS_MS = 1000;

// The sensor input 0..127 at which the curve gives the live value.
int LiveInput(const LiveCursor& cursor);

// The MIDI output 0..127 where the live marker sits: the value the controller
// reported when the curve gives it, else the output at the curve's end where
// the marker stops (a value above the curve's range reads as its highest
// output, never as more than 127).
int LiveOutput(const CurveTable& table, const LiveCursor& cursor);

// One sensor's live reading, "Breath 64 → 80", or "Breath –" without one.
struct LiveReading {
  int input = 0;
  int output = 0;
  unsigned reported = 0;  // the byte the controller sent, which places the marker
};
std::string LiveReadoutText(const std::string& name, const std::optional<LiveReading>& reading);

// The curve point nearest to the mouse's input position (0..127) for each
// named sensor, with its output from the sensor's table:
// "Input 64: Breath → 80, Bite → 64".
struct HoverPoint {
  std::string name;
  int output = 0;
};
std::string HoverReadoutText(int input, const std::vector<HoverPoint>& points);

// The plot in words: which curves it shows and where each sensor is now.
struct CurveDescription {
  std::string name;
  std::optional<LiveReading> live;
};
std::string PlotDescriptionText(const std::vector<CurveDescription>& curves);

}  // namespace hlv
