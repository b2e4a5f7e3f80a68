#include "settings/midi_validator_ui.h"

#include "ui/main_frame.h"

// Registered without a factory: a validator needs its field and cannot be
// made by name.
wxIMPLEMENT_CLASS(wxMidiValidator, wxGenericValidator);

wxMidiValidator::wxMidiValidator(int* field) : wxGenericValidator(field) {}

wxMidiValidator::wxMidiValidator(const wxMidiValidator& other) : wxGenericValidator(other) {}

wxObject* wxMidiValidator::Clone() const { return new wxMidiValidator(*this); }

bool wxMidiValidator::Validate(wxWindow* parent) {
  wxWindow* window = parent;
  while (window && !window->IsTopLevel()) window = window->GetParent();
  if (!window) return true;
  auto* frame = wxDynamicCast(window, MidiMainFrame);
  return frame ? frame->CheckMidiAssignment(this) : true;
}
