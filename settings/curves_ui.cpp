// Recomputing every slot's curve and table from its sliders and handing the
// present slots' curves to the plot.
#include <wx/slider.h>

#include "plot/xy_plot.h"
#include "settings/response_curve.h"
#include "settings/slot_description.h"
#include "ui/main_frame.h"

hlv::CurveParams MidiMainFrame::CurveParamsFromSliders(int slot) const {
  hlv::CurveParams params{};
  for (int j = 0; j < hlv::CURVE_PARAMS; ++j) {
    // A slider shows its value on the scale a person reads. A value the scale
    // cannot show exactly (an odd MIDI Max, a Symmetry between two percent)
    // stays as the controller or the preset gave it until the slider moves.
    const int position = sliders[slot][j]->GetValue();
    const int held = settings[slot].curveParams[j];
    params[j] = position == hlv::ShownValue(j, held) ? held : hlv::RawValue(j, position);
  }
  return params;
}

void MidiMainFrame::ShowCurveParams(int slot, const hlv::CurveParams& params) {
  settings[slot].curveParams = params;
  for (int j = 0; j < hlv::CURVE_PARAMS; ++j) sliders[slot][j]->SetValue(hlv::ShownValue(j, params[j]));
}

hlv::SlotValues MidiMainFrame::SlotValuesOf(int slot) const {
  hlv::SlotValues values = settings[slot];
  values.curveParams = CurveParamsFromSliders(slot);
  return values;
}

void MidiMainFrame::ApplySlotValues(int slot, const hlv::SlotValues& values) {
  static_cast<hlv::SlotValues&>(settings[slot]) = values;
  ShowCurveParams(slot, values.curveParams);
}

void MidiMainFrame::RefreshCurves() {
  // New curves put the same live values elsewhere.
  liveMarkers.fill(LiveMarker{});
  bool first = true;
  int series = 0;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    hlv::SensorSettings& slot = settings[s];
    slot.curveParams = CurveParamsFromSliders(s);
    float curveX[hlv::CURVE_POINTS];
    float curveY[hlv::CURVE_POINTS];
    hlv::ComputeResponseCurve(slot.curveParams, curveX, curveY);
    hlv::ComputeCurveTable(curveY, slot.curveTable);
    if (!slot.present) continue;
    // The first present slot replaces what the plot held; the others append.
    const int flags = first ? XYPLOT_REFRESH : (XYPLOT_REFRESH | XYPLOT_APPEND);
    // The slot's colour, lightened on a dark desktop; its marker's shape
    // tells it apart from the others by more than hue.
    const hlv::Rgb colour = plot->GetPalette().slots[s];
    plot->AddCurve(curveX, curveY, hlv::CURVE_POINTS, flags, wxColour(colour.r, colour.g, colour.b), 2,
                   wxPENSTYLE_SOLID);
    plot->SetMarkerShape(series++, hlv::SlotMarkerShape(s));
    first = false;
  }
  UpdateNumbers();
}
