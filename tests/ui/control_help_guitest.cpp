// Every control explains itself: the mouse shows the explanation as a
// tooltip, and a screen reader gets the same text as the control's
// description.
#include <functional>
#include <set>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/slider.h>
#include <wx/translation.h>

#include "app/translations.h"

#include "main_window_fixture.h"
#include "settings/slot_description.h"
#include "ui/control_help.h"
#include "ui/native_widgets_ui.h"

namespace uitest {
namespace {

using ControlHelpTest = MainWindowTest;

void EachWindow(wxWindow* root, const std::function<void(wxWindow*)>& visit) {
  for (wxWindow* child : root->GetChildren()) {
    visit(child);
    EachWindow(child, visit);
  }
}

// What assistive technology reads where the test can ask it (GTK); the
// tooltip itself elsewhere: wine answers no description through the
// annotation service the Windows build uses.
wxString AccessibleDescriptionOf(wxWindow* window) {
#ifdef __WXGTK__
  return native::AccessibleDescription(window);
#else
  return window->GetToolTipText();
#endif
}

// Found by walking the window, so that a control added without its
// explanation fails here.
TEST_F(ControlHelpTest, EveryButtonSliderAndComboExplainsItselfInItsDescription) {
  Open();
  int checked = 0;
  EachWindow(frame, [&](wxWindow* window) {
    if (!wxDynamicCast(window, wxButton) && !wxDynamicCast(window, wxSlider) && !wxDynamicCast(window, wxComboBox))
      return;
    ++checked;
    const wxString tip = window->GetToolTipText();
    EXPECT_FALSE(tip.empty()) << window->GetClassInfo()->GetClassName() << " " << window->GetId() << " "
                              << window->GetLabel();
    EXPECT_EQ(AccessibleDescriptionOf(window), tip) << window->GetId();
  });
  // Four pages of eight sliders, three combos and three buttons, and the four
  // buttons under the notebook.
  EXPECT_GE(checked, kSlots * (8 + 3 + 3) + 4);

  // Controls of different kinds explain different things, and the pages'
  // copies of a control explain the same.
  const wxWindow* kinds[] = {
      frame->makePermanentButton, frame->abButton, frame->FindWindow(ID_RESET_SENSITIVITY + ID_SLOT_STRIDE * 2),
      frame->sliders[1][hlv::PARAM_BENDING], frame->sliders[1][hlv::PARAM_DECAY_FILTER],
      Combo(ID_MIDI_MESSAGE, 3),
  };
  std::set<wxString> tips;
  for (const wxWindow* control : kinds) {
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(tips.insert(control->GetToolTipText()).second) << control->GetToolTipText();
  }
  for (int s = 1; s < kSlots; ++s) {
    EXPECT_EQ(frame->sliders[s][hlv::PARAM_SYMMETRY]->GetToolTipText(),
              frame->sliders[0][hlv::PARAM_SYMMETRY]->GetToolTipText());
    EXPECT_EQ(Combo(ID_MIDI_CHANNEL, s)->GetToolTipText(), Combo(ID_MIDI_CHANNEL, 0)->GetToolTipText());
  }
}

// The explanations are the user's language's, as the labels are.
TEST_F(ControlHelpTest, ExplanationsComeInTheUsersLanguage) {
  ASSERT_TRUE(hlv::UseLanguage("de", HLV_LOCALE_DIR));
  Open();
  struct Case {
    wxWindow* control;
    const char* english;
  } cases[] = {
      {frame->sliders[1][hlv::PARAM_BENDING], hlv::DescriptionOf(hlv::SETTING_BENDING).explanation},
      {Combo(ID_MIDI_MESSAGE, 0), hlv::DescriptionOf(hlv::SETTING_MIDI_MESSAGE).explanation},
      {frame->makePermanentButton, "Store the settings the controller plays with now in its own memory, so that it "
                                   "keeps them after it is unplugged"},
  };
  for (const Case& c : cases) {
    const wxString tip = c.control->GetToolTipText();
    EXPECT_FALSE(tip.empty());
    EXPECT_NE(tip, wxString::FromUTF8(c.english)) << "left in English";
    EXPECT_EQ(AccessibleDescriptionOf(c.control), tip);
  }
  EXPECT_TRUE(Combo(ID_MIDI_CC, 0)->GetToolTipText().StartsWith(wxString::FromUTF8(
      hlv::SettingHelp(hlv::SETTING_MIDI_CC) + "\n")));
  Close();
}

// The plot's description begins with the explanation its tooltip shows and
// goes on with what the plot shows now, and stays so as the readings change.
TEST_F(ControlHelpTest, ThePlotsDescriptionBeginsWithItsExplanation) {
  Open();
  const wxString help = wxString::FromUTF8(hlv::PlotHelp());
  EXPECT_EQ(frame->plot->GetToolTipText(), help);
#ifdef __WXGTK__
  const auto description = [this] { return native::AccessibleDescription(frame->plot); };
  EXPECT_TRUE(description().StartsWith(help + ". Response curves of Breath, Bite, Nod and Tilt")) << description();
  Tick(frame->accessibleTimer);  // the opening's holding back ends
  frame->ShowLiveValue(2, 40);
  EXPECT_TRUE(description().StartsWith(help + ". ")) << description();
  EXPECT_NE(description().Find("Nod: input 40 gives output 40."), wxNOT_FOUND) << description();
#endif
}

}  // namespace
}  // namespace uitest
