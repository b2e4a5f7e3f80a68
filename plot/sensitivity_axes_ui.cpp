#include "plot/sensitivity_axes.h"

#include "plot/xy_plot.h"
#include "settings/sensor_settings.h"

namespace {
// The lines lie every 16 on the 0..127 scale of sensor input and MIDI output,
// so that each is a round number and 64 the middle.
const float AXIS_STEP = 16.0f / (hlv::CURVE_POINTS - 1);
const float AXIS_SCALE = hlv::CURVE_POINTS - 1;
}  // namespace

void SetUpSensitivityAxes(XYPlot& plot) {
  plot.SetXRange(0, 1);
  plot.SetYRange(0, 1);
  plot.SetGridSteps(AXIS_STEP, AXIS_STEP);
  plot.SetTickLabelScale(AXIS_SCALE, AXIS_SCALE);
}
