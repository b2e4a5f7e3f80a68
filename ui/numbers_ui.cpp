// The numbers a musician shapes a curve by: each slider's value beside it,
// each sensor's live input -> output under the plot in the sensor's colour,
// the curve point under the mouse, and the same in words for screen readers.
#include <algorithm>
#include <cstring>

#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "plot/palette.h"
#include "plot/xy_plot.h"
#include "ui/control_help.h"
#include "settings/slot_description.h"
#include "ui/main_frame.h"
#include "ui/native_widgets_ui.h"
#include "ui/reading_label_ui.h"

namespace {

void SetLabelIfChanged(wxStaticText* label, const wxString& text) {
  if (label->GetLabel() != text) label->SetLabel(text);
}

}  // namespace

int ReadingLabelWidth(wxWindow* window, const wxString& name) {
  const std::string reading = hlv::LiveReadoutText(std::string(name.utf8_str()), hlv::LiveReading{127, 127});
  // A little room on the right keeps two readings apart.
  return window->GetTextExtent(wxString::FromUTF8(reading)).x + 8;
}

int DefaultReadingLabelWidth(wxWindow* window) {
  const char* longest = "";
  for (const char* name : hlv::defaultSensorNames) {
    if (std::strlen(name) > std::strlen(longest)) longest = name;
  }
  return ReadingLabelWidth(window, longest);
}

void MidiMainFrame::UpdateNumbers() {
  const hlv::PlotPalette& palette = plot->GetPalette();
  bool shownChanged = false;
  bool widthChanged = false;
  {
    const ReadingsBatch oneUpdate(*this);
    for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
      for (int j = 0; j < hlv::CURVE_PARAMS; ++j) {
        // A value being typed stays until it is taken.
        wxTextCtrl* field = valueFields[s][j];
        if (!field || field->IsModified()) continue;
        const wxString value = wxString::FromUTF8(hlv::ShownNumberText(j, sliders[s][j]->GetValue()));
        if (field->GetValue() != value) field->ChangeValue(value);
      }
      if (!liveLabels[s]) continue;
      // Text in the sensor's colour, dark or light enough to read on the window.
      const wxColour ground = liveLabels[s]->GetParent()->GetBackgroundColour();
      const hlv::Rgb c = hlv::MixToContrast(palette.slots[s], {ground.Red(), ground.Green(), ground.Blue()}, 4.5);
      liveLabels[s]->SetForegroundColour(wxColour(c.r, c.g, c.b));
      // A label is as wide as its sensor's widest reading, and no less than
      // one for the default names.
      const wxString name = SensorNameText(settings[s].sensorName);
      if (name != readingLabelNames[s]) {
        readingLabelNames[s] = name;
        const int width = std::max(DefaultReadingLabelWidth(panel), ReadingLabelWidth(panel, name));
        if (width != liveLabels[s]->GetMinSize().x) {
          liveLabels[s]->SetMinSize(wxSize(width, -1));
          widthChanged = true;
        }
      }
      if (liveLabels[s]->IsShown() != settings[s].present) {
        liveLabels[s]->Show(settings[s].present);
        shownChanged = true;
      }
      ShowLiveReading(s);
    }
    ShowFilterNote();
    accessibleStale = false;  // told at once below, not again as the batch ends
  }
  // The sensors present or their names may have changed: the description
  // follows the curves at once.
  UpdateAccessibleReadings(true);
  // Wider labels may need a wider window.
  if (widthChanged) {
    FitToContents();
  } else if (shownChanged) {
    panel->Layout();
  }
}

void MidiMainFrame::ShowLiveReading(int slot) {
  if (IsUnseen()) return;
  const wxString name = SensorNameText(settings[slot].sensorName);
  const wxString text = wxString::FromUTF8(hlv::LiveReadoutText(std::string(name.utf8_str()), liveReadings[slot]));
  if (liveLabels[slot]->GetLabel() == text) return;
  liveLabels[slot]->SetLabel(text);
  accessibleStale = true;
  if (liveBatches == 0) UpdateAccessibleReadings();
}

// Every change a screen reader is told of is work for it and for the
// accessibility bus, and nobody can follow numbers that change twenty times a
// second: it hears of the readings at once, then at most once every
// ACCESSIBLE_READINGS_MS while they keep changing.
void MidiMainFrame::UpdateAccessibleReadings(bool now) {
  if (IsUnseen()) return;
  if (!now && accessibleTimer.IsRunning()) return;
  accessibleStale = false;
  bool told = false;
  std::vector<hlv::CurveDescription> curves;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    if (!settings[s].present) continue;
    const wxString text = liveLabels[s]->GetLabel();
    if (spokenReadings[s] != text) {
      spokenReadings[s] = text;
      native::SetAccessibleName(liveLabels[s], text);
      told = true;
    }
    curves.push_back({std::string(SensorNameText(settings[s].sensorName).utf8_str()), liveReadings[s]});
  }
  const wxString description = wxString::FromUTF8(hlv::PlotDescriptionWithHelp(hlv::PlotDescriptionText(curves)));
  if (description != plotDescription) {
    plotDescription = description;
    native::SetAccessibleDescription(plot, description);
    told = true;
  }
  // Changes within the next interval wait for its end.
  if (told) accessibleTimer.StartOnce(hlv::ACCESSIBLE_READINGS_MS);
}

void MidiMainFrame::ShowFilterNote() {
  const int slot = CurrentSlot();
  wxString note;
  if (slot >= 0) {
    const std::string name(SensorNameText(settings[slot].sensorName).utf8_str());
    const hlv::CurveParams params = CurveParamsFromSliders(slot);
    note = wxString::FromUTF8(hlv::FilterNoteText(name, params[hlv::PARAM_ATTACK_FILTER], params[hlv::PARAM_DECAY_FILTER]));
  }
  if (filterNote->GetLabel() == note) return;
  filterNote->SetLabel(note);
  // In full where a narrow window cuts it.
  filterNote->SetToolTip(note);
}

void MidiMainFrame::ShowHoverReading(const wxString& text) {
  SetLabelIfChanged(hoverLabel, text);
  const bool hovering = !text.empty();
  if (hoverLabel->IsShown() == hovering) return;
  hoverLabel->Show(hovering);
  filterNote->Show(!hovering);
  hoverLabel->GetContainingSizer()->Layout();
}

void MidiMainFrame::OnPlotTrack(XYPlotTrackEvent& event) {
  event.Skip();
  if (!event.IsInside() || event.GetIndices().empty()) {
    ShowHoverReading(wxEmptyString);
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
  ShowHoverReading(wxString::FromUTF8(hlv::HoverReadoutText(input, points)));
}

void MidiMainFrame::OnValueEntered(wxCommandEvent& event) {
  const int offset = event.GetId() - ID_VALUE_FIELD;
  const int slot = offset / ID_SLOT_STRIDE;
  const int param = offset % ID_SLOT_STRIDE;
  if (offset < 0 || slot >= hlv::SENSOR_SLOTS || param >= hlv::CURVE_PARAMS) return;
  TakeTypedValue(slot, param);
}

void MidiMainFrame::TakeTypedValue(int slot, int param) {
  wxTextCtrl* field = valueFields[slot][param];
  if (!field || !field->IsModified()) return;
  wxSlider* slider = sliders[slot][param];
  const std::optional<int> raw = hlv::RawValueFromText(param, field->GetValue().utf8_string());
  const hlv::SlotSettingDescription& setting = hlv::DescriptionOf(param);
  if (!raw) {
    LogPlain(wxString::Format(_("%s takes a whole number from %d to %d, not \"%s\""),
                              wxGetTranslation(setting.label), setting.scale.shownMin, setting.scale.shownMax,
                              field->GetValue()));
    field->ChangeValue(wxString::FromUTF8(hlv::ShownNumberText(param, slider->GetValue())));
    field->DiscardEdits();
    return;
  }
  const int position = hlv::ShownValue(param, *raw);
  field->ChangeValue(wxString::FromUTF8(hlv::ShownNumberText(param, position)));
  field->DiscardEdits();
  if (position == slider->GetValue()) return;
  slider->SetValue(position);
  // A typed value is a step of its own, as the slider's keys are.
  history.EndMerge();
  wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
  moved.SetInt(position);
  OnSettingsChanged(moved);
  history.EndMerge();
}
