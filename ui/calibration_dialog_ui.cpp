#include "ui/calibration_dialog_ui.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "settings/sensor_settings.h"
#include "ui/main_frame.h"
#include "ui/native_widgets_ui.h"

CalibrationDialog::CalibrationDialog(wxWindow* parent, const wxString& sensorName, const wxString& hint)
    : wxDialog(parent, wxID_ANY, wxString::Format(_("Calibrate %s"), sensorName)) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* what = new wxStaticText(this, wxID_ANY, hint);
  what->SetFont(what->GetFont().Bold());
  sizer->Add(what, 0, wxALL, 12);
  auto* how = new wxStaticText(
      this, wxID_ANY, _("The bar follows the sensor as the controller reads it. Press Done when it has gone from its lowest to its highest."));
  how->Wrap(FromDIP(360));
  sizer->Add(how, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);

  // Live values are outputs of the curve, 0..127.
  gauge = new wxGauge(this, wxID_ANY, hlv::CURVE_POINTS - 1, wxDefaultPosition, FromDIP(wxSize(360, -1)),
                      wxGA_HORIZONTAL | wxGA_SMOOTH);
  native::SetAccessibleName(gauge, _("Live value"));
  sizer->Add(gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
  // Until the first value comes: the sensor has not been moved yet.
  readingText = new wxStaticText(this, wxID_ANY, _("Move the sensor: its value shows here."));
  sizer->Add(readingText, 0, wxALL, 12);

  auto* done = new wxButton(this, wxID_OK, _("Done"));
  done->SetDefault();
  sizer->Add(done, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  // Escape ends it the same way: the controller already took the command.
  SetEscapeId(wxID_OK);
  SetSizerAndFit(sizer);
  CentreOnParent();
}

void CalibrationDialog::ShowValue(int value, const wxString& reading) {
  gauge->SetValue(std::clamp(value, 0, hlv::CURVE_POINTS - 1));
  if (readingText->GetLabel() != reading) readingText->SetLabel(reading);
}

void MidiMainFrame::ShowCalibrationDialog(int slot) {
  const wxString name = SensorNameText(settings[slot].sensorName);
  CalibrationDialog dialog(this, name, wxString::FromUTF8(hlv::CalibrationHint(name.utf8_string())));
  calibrationDialog = &dialog;
  calibrationSlot = slot;
  // Modal like every other dialog of the window: a preset handed over
  // meanwhile is refused as busy instead of changing settings under it.
  dialog.ShowModal();
  calibrationDialog = nullptr;
  calibrationSlot = -1;
}
