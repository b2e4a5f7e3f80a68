// Recomputing every slot's curve and table from its sliders and handing the
// present slots' curves to the plot.
#include <wx/slider.h>

#include "plot/xy_plot.h"
#include "settings/response_curve.h"
#include "ui/main_frame.h"

void MidiMainFrame::RefreshCurves() {
  bool first = true;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    hlv::SensorSettings& slot = settings[s];
    for (int j = 0; j < hlv::CURVE_PARAMS; ++j) slot.curveParams[j] = sliders[s][j]->GetValue();
    float curveX[hlv::CURVE_POINTS];
    float curveY[hlv::CURVE_POINTS];
    hlv::ComputeResponseCurve(slot.curveParams, curveX, curveY);
    hlv::ComputeCurveTable(curveY, slot.curveTable);
    if (!slot.present) continue;
    // The first present slot replaces what the plot held; the others append.
    const int flags = first ? XYPLOT_REFRESH : (XYPLOT_REFRESH | XYPLOT_APPEND);
    plot->AddCurve(curveX, curveY, hlv::CURVE_POINTS, flags,
                   wxColour(slotColours[s][0], slotColours[s][1], slotColours[s][2]), 2, wxPENSTYLE_SOLID);
    first = false;
  }
}
