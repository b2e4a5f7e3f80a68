// The window from the keyboard: every labelled control has a letter of its
// own that Alt takes to it, in every language the program speaks.
#include <wx/button.h>
#include <wx/control.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include <map>

#include "app/translations.h"
#include "settings/slot_description.h"
#include "main_window_fixture.h"
#include "ui/native_widgets_ui.h"

namespace uitest {
namespace {

using KeyboardTest = MainWindowTest;

void CollectLabelled(wxWindow* window, std::vector<wxString>& labels) {
  for (wxWindow* child : window->GetChildren()) {
    // The readings and the note under the plot are no labels of a control.
    const bool reading = wxDynamicCast(child, wxStaticText) &&
                         (child->GetLabel().empty() || child->GetName() == "filterNote" || child->GetName() == "hoverValue");
    if ((wxDynamicCast(child, wxButton) || wxDynamicCast(child, wxStaticText)) && !reading) {
      labels.push_back(child->GetLabel());
    }
  }
}

// Each label that can be reached while page `slot` shows (its labels and
// buttons, the buttons under the notebook, the menu bar's titles), by its
// Alt letter; a label without one fails.
std::map<wxChar, std::vector<wxString>> AltLetters(MidiMainFrame* frame, int slot) {
  std::vector<wxString> labels;
  CollectLabelled(frame->pages[slot], labels);
  CollectLabelled(frame->panel, labels);
  wxMenuBar* menus = frame->GetMenuBar();
  for (size_t i = 0; i < menus->GetMenuCount(); ++i) labels.push_back(menus->GetMenuLabel(i));
  std::map<wxChar, std::vector<wxString>> letters;
  for (const wxString& label : labels) {
    wxString shown;
    const int index = wxControl::FindAccelIndex(label, &shown);
    if (index == wxNOT_FOUND) {
      ADD_FAILURE() << "\"" << label << "\" has no Alt letter";
      continue;
    }
    letters[wxTolower(shown[index])].push_back(shown);
  }
  return letters;
}

TEST_F(KeyboardTest, EveryLabelledControlHasAnAltLetterOfItsOwnInEveryLanguage) {
  for (const char* language : {"", "de", "fr", "es"}) {
    SCOPED_TRACE(*language ? language : "C");
    if (*language) {
      ASSERT_TRUE(hlv::UseLanguage(language, HLV_LOCALE_DIR)) << "no catalogue for " << language;
    }
    Open();
    // Page 2 shows "Calibrate" too.
    const auto letters = AltLetters(frame, 2);
    size_t labels = 0;
    for (const auto& [letter, owners] : letters) {
      labels += owners.size();
      EXPECT_EQ(owners.size(), 1u) << "Alt+" << wxString(letter) << " is \"" << owners[0] << "\" and \""
                                   << owners.back() << "\"";
    }
    // 11 labels and 3 buttons on the page, 4 buttons under it, 4 menus.
    EXPECT_EQ(labels, 22u);
    Close();
  }
}

// Read back where the test can ask for the names (GTK): wine's accessibility
// library does not answer the annotations that carry them on Windows.
#ifdef __WXGTK__
// The sliders of the pages differ only by their sensor, which a screen
// reader names with the setting, as the controller names it, and the range.
TEST_F(KeyboardTest, SlidersAreNamedByTheirSensorAsTheControllerNamesIt) {
  Open();
  EXPECT_EQ(native::AccessibleName(frame->sliders[3][hlv::PARAM_DECAY_FILTER]), "Decay Filter, Tilt, 0 to 100");
  Close();

  ScriptConnection(*NewBus()->AddController(21, 0x0500, "Aero Breath", "/dev/hidraw3"), FourSlots(), false);
  Open();
  ASSERT_TRUE(frame->device);
  const char* const sensors[kSlots] = {"Blow", "Lip", "Nodder", "Tilter"};
  for (int s = 0; s < kSlots; ++s) {
    EXPECT_EQ(native::AccessibleName(frame->sliders[s][hlv::PARAM_BENDING]),
              wxString::Format("Bending, %s, -127 to 127", sensors[s]));
    EXPECT_EQ(native::AccessibleName(frame->sliders[s][hlv::PARAM_MIDI_MAX]),
              wxString::Format("MIDI Max, %s, 0 to 127", sensors[s]));
    // A screen reader names a slider by its label.
    for (int j = 0; j < hlv::CURVE_PARAMS; ++j) {
      EXPECT_EQ(native::AccessibleName(frame->sliderLabels[s][j]), native::AccessibleName(frame->sliders[s][j]));
    }
  }
}
#endif

// A typed value shows in full: each setting's widest numbers with the unit
// ("-127", "100%") fit the field's text area.
TEST_F(KeyboardTest, ValueFieldsShowTheirWidestValuesInFull) {
  Open();
  for (int j = 0; j < hlv::CURVE_PARAMS; ++j) {
    const hlv::SettingScale& scale = hlv::DescriptionOf(j).scale;
    wxTextCtrl* field = frame->valueFields[0][j];
    for (int shown : {scale.shownMin, scale.shownMax}) {
      const wxString text = wxString::FromUTF8(hlv::ShownNumberText(j, shown));
      SCOPED_TRACE(testing::Message() << hlv::DescriptionOf(j).label << " " << text);
      field->ChangeValue(text);
      EXPECT_EQ(field->GetValue(), text);
      EXPECT_GE(native::TextAreaWidth(field), field->GetTextExtent(text).x);
    }
  }
}

}  // namespace
}  // namespace uitest
