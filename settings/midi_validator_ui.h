// wxMidiValidator: binds one MIDI combo box to its integer field and, when
// the panel validates, asks the main window whether the proposed assignment
// keeps every sensor's MIDI stream distinct.
#pragma once

#include <wx/valgen.h>

class wxMidiValidator : public wxGenericValidator {
 public:
  explicit wxMidiValidator(int* field);
  wxMidiValidator(const wxMidiValidator& other);

  wxObject* Clone() const override;
  bool Validate(wxWindow* parent) override;

 private:
  wxDECLARE_CLASS(wxMidiValidator);
};
