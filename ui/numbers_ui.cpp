// The numbers a musician shapes a curve by: each slider's value beside it,
// each sensor's live input -> output under the plot in the sensor's colour,
// the curve point under the mouse, and the same in words for screen readers.
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "plot/palette.h"
#include "plot/xy_plot.h"
#include "ui/main_frame.h"
#include "ui/native_widgets_ui.h"

namespace {

void SetLabelIfChanged(wxStaticText* label, const wxString& text) {
  if (label->GetLabel() != text) label->SetLabel(text);
}

bool DarkAppearance() { return wxSystemSettings::GetAppearance().IsDark(); }

}  // namespace

void MidiMainFrame::UpdateNumbers() {
  const hlv::PlotPalette palette = hlv::MakePlotPalette(DarkAppearance());
  bool shownChanged = false;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    for (int j = 0; j < hlv::CURVE_PARAMS; ++j) {
      if (valueLabels[s][j]) SetLabelIfChanged(valueLabels[s][j], hlv::SliderValueText(j, sliders[s][j]->GetValue()));
    }
    if (!liveLabels[s]) continue;
    const hlv::Rgb c = palette.slots[s];
    liveLabels[s]->SetForegroundColour(wxColour(c.r, c.g, c.b));
    if (liveLabels[s]->IsShown() != settings[s].present) {
      liveLabels[s]->Show(settings[s].present);
      shownChanged = true;
    }
    ShowLiveReading(s);
  }
  if (shownChanged) panel->Layout();
}

void MidiMainFrame::ShowLiveReading(int slot) {
  const wxString name = SensorNameText(settings[slot].sensorName);
  SetLabelIfChanged(liveLabels[slot],
                    wxString::FromUTF8(hlv::LiveReadoutText(std::string(name.utf8_str()), liveReadings[slot])));

  std::vector<hlv::CurveDescription> curves;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    if (!settings[s].present) continue;
    curves.push_back({std::string(SensorNameText(settings[s].sensorName).utf8_str()), liveReadings[s]});
  }
  const wxString description = wxString::FromUTF8(hlv::PlotDescriptionText(curves));
  if (description != plotDescription) {
    plotDescription = description;
    native::SetAccessibleDescription(plot, description);
  }
}

void MidiMainFrame::OnPlotTrack(XYPlotTrackEvent& event) {
  event.Skip();
  if (!event.IsInside() || event.GetIndices().empty()) {
    SetLabelIfChanged(hoverLabel, wxEmptyString);
    return;
  }
  // Every curve has the same inputs; the nearest one is the same for all.
  const int series0Index = event.GetIndices()[0];
  const int input = std::clamp(series0Index + (event.GetFractions()[0] >= 0.5 ? 1 : 0), 0, hlv::CURVE_POINTS - 1);
  std::vector<hlv::HoverPoint> points;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    if (!settings[s].present) continue;
    points.push_back({std::string(SensorNameText(settings[s].sensorName).utf8_str()), settings[s].curveTable[input]});
  }
  SetLabelIfChanged(hoverLabel, wxString::FromUTF8(hlv::HoverReadoutText(input, points)));
}
