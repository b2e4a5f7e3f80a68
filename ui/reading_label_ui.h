// A live reading under the plot ("Breath 64 → 80"): one line of text in its
// own colour, drawn by the window itself. A native label lays itself out
// again for every new text and tells assistive technology of each one; a
// reading changes twenty times a second, so this one only repaints, and the
// main window passes its text on to assistive technology at its own pace
// (see MidiMainFrame::UpdateAccessibleReadings).
#pragma once

#include <wx/window.h>

#include "ui/text_stamps_ui.h"

class ReadingLabel : public wxWindow {
 public:
  ReadingLabel(wxWindow* parent, const wxSize& size, const wxString& name);

  // Repaints when the text changes.
  void SetLabel(const wxString& text) override;
  wxString GetLabel() const override { return text; }
  bool SetForegroundColour(const wxColour& colour) override;
  bool SetFont(const wxFont& font) override;
  bool AcceptsFocus() const override { return false; }

 protected:
  // The text's width, one line high.
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);

  wxString text;
  int lineHeight = 0;
  // Every reading of a curve once: the output values are 0 to 127, each with
  // the input that gives it, and "no reading".
  TextStamps stamps{130};
};
