#include "plot/sensitivity_axes.h"

#include "plot/xy_plot.h"

void SetUpSensitivityAxes(XYPlot& plot) {
  plot.SetXRange(0, 1);
  plot.SetYRange(0, 1);
  plot.SetGridSteps(0.1f, 0.1f);
}
