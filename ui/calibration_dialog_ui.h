// The small dialog that "Calibrate" opens: what to do with the sensor, its
// live value moving as the controller reports it, and "Done".
#pragma once

#include <wx/dialog.h>

class wxGauge;
class wxStaticText;

class CalibrationDialog : public wxDialog {
 public:
  // `hint` says what the player does now with the sensor called `sensorName`.
  CalibrationDialog(wxWindow* parent, const wxString& sensorName, const wxString& hint);

  // A fresh live value of the sensor (0..127) and its reading as the window
  // shows it under the plot.
  void ShowValue(int value, const wxString& reading);

  wxGauge* gauge = nullptr;
  wxStaticText* readingText = nullptr;
};
