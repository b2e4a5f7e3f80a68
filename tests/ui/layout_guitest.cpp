// The window as a musician reads it: every combo entry in full, a size that
// fits small screens, the value beside each slider, and the live and hover
// readings under the plot.
#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/translation.h>
#ifdef __WXGTK__
#include <wx/uiaction.h>
#endif

#include "app/translations.h"
#include "main_window_fixture.h"
#include "plot/palette.h"
#include "ui/native_widgets_ui.h"
#ifdef __WXGTK__
#include "support/desktop_style.h"
#endif

namespace uitest {
namespace {

hlv::Rgb ToRgb(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }

using LayoutTest = MainWindowTest;

TEST_F(LayoutTest, CombosShowTheirLongestEntryInFull) {
  Open();
  for (int s = 0; s < kSlots; ++s) {
    for (int base : {ID_MIDI_CHANNEL, ID_MIDI_MESSAGE, ID_MIDI_CC}) {
      wxComboBox* combo = Combo(base, s);
      int widest = 0;
      for (unsigned i = 0; i < combo->GetCount(); ++i) widest = std::max(widest, combo->GetTextExtent(combo->GetString(i)).x);
      EXPECT_GE(combo->GetSize().x, combo->GetSizeFromTextSize(widest).x) << "combo " << base << " of slot " << s;
    }
  }
}

// 1366 x 768 with a 32-pixel panel, and 2560 x 1440 at twice the scale
// (1280 x 720 in the toolkit's pixels), each less a title bar.
TEST_F(LayoutTest, WholeWindowFitsSmallAndDoubledScreens) {
  Open();
  const wxSize opening = frame->GetSize();
  EXPECT_LE(opening.x, 1280);
  EXPECT_LE(opening.y, 720 - 32 - 40);
  EXPECT_EQ(frame->GetMinSize(), opening);
}

// Beside a DAW on half of a 1920-pixel screen, at the desktop's normal text
// size; a wider window gives the sliders room as well as the plot.
TEST_F(LayoutTest, WindowFitsHalfAWideScreenAndSlidersGrowWithIt) {
  Open();
  hlvtest::PumpEvents(100ms);
  EXPECT_LE(frame->GetBestSize().x, 960);
  EXPECT_LE(frame->GetSize().x, 960);
  const int slider = frame->sliders[0][hlv::PARAM_BENDING]->GetSize().x;
  const int plotWidth = frame->plot->GetSize().x;
  frame->SetSize(frame->GetSize() + wxSize(400, 0));
  frame->Layout();
  hlvtest::PumpEvents(100ms);
  const int grownSlider = frame->sliders[0][hlv::PARAM_BENDING]->GetSize().x;
  EXPECT_GE(grownSlider, slider + 100) << "from " << slider;
  EXPECT_GE(frame->plot->GetSize().x, plotWidth + 200) << "the plot keeps the larger share";
  // As wide on a page with "Calibrate" as on one without.
  frame->notebook->SetSelection(3);
  wxSlider* const onCalibratePage = frame->sliders[3][hlv::PARAM_DECAY_FILTER];
  hlvtest::PumpUntil([&] { return onCalibratePage->GetSize().x == grownSlider; }, 10s);
  EXPECT_EQ(onCalibratePage->GetSize().x, grownSlider);
}

TEST_F(LayoutTest, ValueLabelsShowWhatEachSliderStandsFor) {
  Open();
  // Raw values as the controller holds them, and the number each shows.
  struct Case {
    int slot, param, raw;
    const char* shown;
  } cases[] = {
      {0, hlv::PARAM_BENDING, 200, "73"},        {0, hlv::PARAM_BENDING, 20, "-107"},
      {1, hlv::PARAM_MIDI_MAX, 200, "100"},      {2, hlv::PARAM_MIDI_MIN, 252, "126"},
      {0, hlv::PARAM_SYMMETRY, 64, "25%"},       {3, hlv::PARAM_DECAY_FILTER, 8, "3%"},
      {3, hlv::PARAM_SENSOR_MAX, 100, "50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hlv::DescriptionOf(c.param).label);
    MoveSlider(c.slot, c.param, c.raw);
    EXPECT_EQ(frame->valueFields[c.slot][c.param]->GetValue(), c.shown);
    EXPECT_EQ(SliderValue(c.slot, c.param), c.raw);
  }
  Click(ID_RESET_SENSITIVITY + ID_SLOT_STRIDE * 1);
  EXPECT_EQ(frame->valueFields[1][hlv::PARAM_MIDI_MAX]->GetValue(), "127");
}

// An arrow key moves a slider one line step, the step of the scale it shows.
// Each step changes the number beside the slider and the value sent, on every
// slider of every page.
TEST_F(LayoutTest, EveryArrowKeyPressOnASliderChangesItsShownNumber) {
  Open();
#ifdef __WXGTK__
  // The toolkit's own slider takes real key presses from the input simulator.
  frame->Raise();
  wxUIActionSimulator keyboard;
  auto step = [&](int, int, wxSlider* slider, wxTextCtrl* field, int direction) {
    const wxString shown = field->GetValue();
    slider->SetFocus();
    ASSERT_TRUE(hlvtest::PumpUntil([&] { return slider->HasFocus(); }, 10s)) << "the slider takes the focus";
    keyboard.Char(direction > 0 ? WXK_RIGHT : WXK_LEFT);
    ASSERT_TRUE(hlvtest::PumpUntil([&] { return field->GetValue() != shown; }, 10s))
        << "after " << (direction > 0 ? "Right" : "Left") << " from " << shown;
  };
#else
  // No input simulator reaches the native slider here: the step is the
  // fixture's, so this checks only that a line step lands on a position of
  // its own.
  auto step = [&](int s, int j, wxSlider* slider, wxTextCtrl*, int direction) {
    MoveSliderTo(s, j, slider->GetValue() + direction * slider->GetLineSize());
  };
#endif
  for (int s = 0; s < kSlots; ++s) {
    frame->notebook->SetSelection(size_t(s));
    for (int j = 0; j < hlv::CURVE_PARAMS; ++j) {
      SCOPED_TRACE(testing::Message() << "slot " << s << " " << hlv::DescriptionOf(j).label);
      wxSlider* slider = frame->sliders[s][j];
      wxTextCtrl* field = frame->valueFields[s][j];
      EXPECT_EQ(slider->GetLineSize(), hlv::DescriptionOf(j).scale.shownStep);
      MoveSliderTo(s, j, (slider->GetMin() + slider->GetMax()) / 2);
      for (int direction : {1, 1, -1}) {
        const wxString shown = field->GetValue();
        const int sent = SliderValue(s, j);
        const int position = slider->GetValue();
        step(s, j, slider, field, direction);
        if (HasFatalFailure()) return;
        EXPECT_EQ(slider->GetValue(), position + direction * slider->GetLineSize());
        EXPECT_NE(field->GetValue(), shown);
        EXPECT_EQ(field->GetValue().BeforeFirst('%'), wxString::Format("%d", slider->GetValue()));
        EXPECT_NE(SliderValue(s, j), sent);
      }
    }
  }
}

TEST_F(LayoutTest, LiveReadingsFollowTheValuesAndClearWhenTheyStop) {
  Open();
  frame->ShowLiveValue(1, 64);
  EXPECT_EQ(frame->liveLabels[1]->GetLabel(), wxString::FromUTF8("Bite 64 \u2192 64"));
  MoveSlider(1, hlv::PARAM_MIDI_MAX, 126);  // the curve now ends at 63
  frame->ShowLiveValue(1, 32);
  EXPECT_EQ(frame->liveLabels[1]->GetLabel(), wxString::FromUTF8("Bite 64 \u2192 32"));
  // A value above the curve's range: the marker and the reading stop at its end.
  frame->ShowLiveValue(1, 254);
  EXPECT_EQ(frame->liveLabels[1]->GetLabel(), wxString::FromUTF8("Bite 126 \u2192 63"));
  EXPECT_EQ(frame->liveLabels[0]->GetLabel(), wxString::FromUTF8("Breath \u2013"));
  Tick(frame->cursorTimers[1]);
  EXPECT_EQ(frame->liveLabels[1]->GetLabel(), wxString::FromUTF8("Bite \u2013"));
}

#ifdef __WXGTK__
// A screen reader can read every live reading and the plot's description when
// it asks, never more than ACCESSIBLE_READINGS_MS (at most a second) behind
// the window, without hearing of each of the twenty changes a second.
TEST_F(LayoutTest, AssistiveTechnologyReadsTheLiveReadingsAtMostASecondLate) {
  static_assert(hlv::ACCESSIBLE_READINGS_MS <= 1000, "current within a second");
  Open();
  const auto accessibleReading = [this](int slot) { return native::AccessibleName(frame->liveLabels[slot]); };
  const auto description = [this] { return native::AccessibleDescription(frame->plot); };
  ASSERT_EQ(accessibleReading(1), wxString::FromUTF8("Bite \u2013"));
  // The opening told it everything; nothing changed since.
  Tick(frame->accessibleTimer);
  ASSERT_EQ(ArmedFor(frame->accessibleTimer), 0);

  // The first change is passed on at once.
  frame->ShowLiveValue(1, 64);
  EXPECT_EQ(accessibleReading(1), wxString::FromUTF8("Bite 64 \u2192 64"));
  EXPECT_NE(description().Find("Bite: input 64 gives output 64."), wxNOT_FOUND) << description();
  EXPECT_EQ(ArmedFor(frame->accessibleTimer), hlv::ACCESSIBLE_READINGS_MS);

  // Further ones within the interval wait for its end, all together.
  frame->ShowLiveValue(1, 100);
  frame->ShowLiveValue(2, 30);
  EXPECT_EQ(frame->liveLabels[1]->GetLabel(), wxString::FromUTF8("Bite 100 \u2192 100")) << "the window shows it";
  EXPECT_EQ(accessibleReading(1), wxString::FromUTF8("Bite 64 \u2192 64"));
  EXPECT_EQ(Tick(frame->accessibleTimer), hlv::ACCESSIBLE_READINGS_MS);
  EXPECT_EQ(accessibleReading(1), wxString::FromUTF8("Bite 100 \u2192 100"));
  EXPECT_EQ(accessibleReading(2), wxString::FromUTF8("Nod 30 \u2192 30"));
  EXPECT_NE(description().Find("Bite: input 100 gives output 100. Nod: input 30 gives output 30."), wxNOT_FOUND)
      << description();
  EXPECT_EQ(ArmedFor(frame->accessibleTimer), hlv::ACCESSIBLE_READINGS_MS) << "held back again";

  // An interval without changes ends the holding back; the next change,
  // the end of Bite's values, is passed on at once.
  Tick(frame->accessibleTimer);
  EXPECT_EQ(ArmedFor(frame->accessibleTimer), 0);
  Tick(frame->cursorTimers[1]);
  EXPECT_EQ(accessibleReading(1), wxString::FromUTF8("Bite \u2013"));
  EXPECT_NE(description().Find("Bite: no live value."), wxNOT_FOUND) << description();
}
#endif

TEST_F(LayoutTest, LiveReadingsAreReadableInTheSensorsColours) {
  Open();
  for (int s = 0; s < kSlots; ++s) {
    const wxColour text = frame->liveLabels[s]->GetForegroundColour();
    const wxColour ground = frame->liveLabels[s]->GetParent()->GetBackgroundColour();
    EXPECT_GE(hlv::ContrastRatio(ToRgb(text), ToRgb(ground)), 4.5) << s;
  }
}

#ifdef __WXGTK__
// The desktop switches to its other style while the window is open: the
// plot, its curves, the tab lines and the readings take the new style's
// colours, and the readings stay readable on the new ground.
TEST_F(LayoutTest, TheWindowFollowsTheDesktopIntoTheOtherStyle) {
  Open();
  const bool dark = wxSystemSettings::GetAppearance().IsDark();
  hlvtest::DesktopStyle desktop;
  ASSERT_TRUE(desktop.Ok());
  desktop.PreferDark(!desktop.PrefersDark());
  ASSERT_NE(wxSystemSettings::GetAppearance().IsDark(), dark) << "the desktop did not switch";
  const hlv::PlotPalette palette = hlv::MakePlotPalette(!dark);
  EXPECT_EQ(frame->plot->GetPalette().background, palette.background);
  for (int s = 0; s < kSlots; ++s) {
    EXPECT_EQ(ToRgb(frame->plot->SeriesColour(s)), palette.slots[s]) << s;
    const hlv::Rgb text = ToRgb(frame->liveLabels[s]->GetForegroundColour());
    const hlv::Rgb ground = ToRgb(frame->liveLabels[s]->GetParent()->GetBackgroundColour());
    EXPECT_EQ(text, hlv::MixToContrast(palette.slots[s], ground, 4.5)) << s;
    EXPECT_GE(hlv::ContrastRatio(text, ground), 4.5) << s;
    const wxImage tab = frame->notebook->GetImageList()->GetBitmap(s).ConvertToImage();
    EXPECT_EQ((hlv::Rgb{tab.GetRed(7, 5), tab.GetGreen(7, 5), tab.GetBlue(7, 5)}), palette.slots[s]) << s;
  }
}
#endif

// The labels keep their size whatever they show: one whose sensor has a wide
// seven-letter name must still hold its widest reading, beside the next one.
TEST_F(LayoutTest, LiveReadingLabelsHoldTheWidestReadingOfTheirSensor) {
  auto device = NewBus()->AddController(24, 0x0600, "Aero Breath", "/dev/hidraw3");
  auto slots = FourSlots();
  slots[0].name = "WWWWWWW";
  ScriptConnection(*device, slots, false);
  Open();
  ASSERT_TRUE(frame->device);
  for (int s = 0; s < kSlots; ++s) frame->ShowLiveValue(s, 127);
  hlvtest::PumpEvents(100ms);
  for (int s = 0; s < kSlots; ++s) {
    ReadingLabel* label = frame->liveLabels[s];
    const wxString widest = wxString::FromUTF8(
        hlv::LiveReadoutText(std::string(label->GetLabel().BeforeFirst(' ').utf8_str()), hlv::LiveReading{127, 255}));
    EXPECT_GE(label->GetSize().x, label->GetTextExtent(widest).x) << label->GetLabel();
    if (s + 1 < kSlots) {
      EXPECT_LE(label->GetRect().GetRight(), frame->liveLabels[s + 1]->GetPosition().x) << s;
    }
  }
  EXPECT_EQ(frame->liveLabels[0]->GetLabel(), wxString::FromUTF8("WWWWWWW 127 \u2192 127"));
}

void CollectWindows(wxWindow* window, std::vector<wxWindow*>& found) {
  for (wxWindow* child : window->GetChildren()) {
    found.push_back(child);
    CollectWindows(child, found);
  }
}

// The window in every language it speaks, as its catalogues come with the
// program: each label and button holds its text in full (German words are
// long), each combo its longest entry, the status line its text, and the
// window still fits the small screen.
TEST_F(LayoutTest, EveryLanguageFitsTheWindow) {
  struct Case {
    const char* language;
    const char* calibrate;  // a text the language must show
  } cases[] = {{"de", "Kalibrieren"}, {"fr", "Calibrer"}, {"es", "Calibrar"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_TRUE(hlv::UseLanguage(c.language, HLV_LOCALE_DIR)) << "no catalogue for " << c.language;
    Open();
    hlvtest::PumpEvents(100ms);
    EXPECT_EQ(frame->calibrateButtons[2]->GetLabelText(), wxString::FromUTF8(c.calibrate));
    const wxSize opening = frame->GetSize();
    EXPECT_LE(opening.x, 1280);
    EXPECT_LE(opening.y, 720 - 32 - 40);
    std::vector<wxWindow*> windows;
    CollectWindows(frame, windows);
    for (wxWindow* window : windows) {
      if (!window->IsShownOnScreen()) continue;
      const bool text = wxDynamicCast(window, wxStaticText) && !window->HasFlag(wxST_NO_AUTORESIZE);
      if (!text && !wxDynamicCast(window, wxButton)) continue;
      const wxSize size = window->GetSize();
      const wxSize best = window->GetBestSize();
      EXPECT_GE(size.x, best.x) << "\"" << window->GetLabel() << "\" is cut";
      EXPECT_GE(size.y, best.y) << "\"" << window->GetLabel() << "\" is cut";
    }
    for (int s = 0; s < kSlots; ++s) {
      for (int base : {ID_MIDI_CHANNEL, ID_MIDI_MESSAGE, ID_MIDI_CC}) {
        wxComboBox* combo = Combo(base, s);
        int widest = 0;
        for (unsigned i = 0; i < combo->GetCount(); ++i) {
          widest = std::max(widest, combo->GetTextExtent(combo->GetString(i)).x);
        }
        EXPECT_GE(combo->GetSize().x, combo->GetSizeFromTextSize(widest).x) << "combo " << base << " of slot " << s;
      }
    }
    wxRect field;
    ASSERT_TRUE(frame->GetStatusBar()->GetFieldRect(1, field));
    EXPECT_GE(field.width, frame->GetStatusBar()->GetTextExtent(frame->GetStatusBar()->GetStatusText(1)).x);
    Close();
  }
}

TEST_F(LayoutTest, HoveringThePlotShowsTheNearestCurvePoint) {
  Open();
  hlvtest::PumpEvents(100ms);
  MoveSlider(2, hlv::PARAM_MIDI_MIN, 254);
  MoveSlider(2, hlv::PARAM_MIDI_MAX, 0);  // Nod falls: output 127 - input
  wxPoint middle;
  ASSERT_TRUE(frame->plot->ValueToPixel(0.5f, 0.5f, middle));
  wxMouseEvent motion(wxEVT_MOTION);
  motion.SetPosition(middle);
  motion.SetEventObject(frame->plot);
  frame->plot->ProcessWindowEvent(motion);
  const wxString shown = frame->hoverLabel->GetLabel();
  long input = -1;
  ASSERT_TRUE(shown.AfterFirst(' ').BeforeFirst(':').ToLong(&input)) << shown;
  EXPECT_NEAR(input, 63.5, 1) << shown;
  const wxString arrow = wxString::FromUTF8(" \u2192 ");
  EXPECT_EQ(shown, wxString::Format("Input %ld: Breath%s%ld, Bite%s%ld, Nod%s%ld, Tilt%s%ld", input, arrow, input, arrow,
                                    input, arrow, 127 - input, arrow, input));

  // At the opening size, in full, in place of the note on the filters.
  EXPECT_TRUE(frame->hoverLabel->IsShownOnScreen());
  EXPECT_FALSE(frame->filterNote->IsShown());
  EXPECT_GE(frame->hoverLabel->GetSize().x, frame->hoverLabel->GetTextExtent(shown).x) << "cut";
  EXPECT_TRUE(wxRect(frame->GetClientSize()).Contains(frame->hoverLabel->GetScreenRect().GetBottomRight() -
                                                      frame->GetClientAreaOrigin() - frame->GetScreenPosition()));

  wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
  leave.SetEventObject(frame->plot);
  frame->plot->ProcessWindowEvent(leave);
  EXPECT_EQ(frame->hoverLabel->GetLabel(), "");
  EXPECT_FALSE(frame->hoverLabel->IsShown());
  EXPECT_TRUE(frame->filterNote->IsShownOnScreen());
}

// The curve cannot show the filters: the line under the plot says what the
// shown sensor's do, with their values, and follows the sliders and the tabs.
TEST_F(LayoutTest, TheNoteUnderThePlotExplainsTheShownSensorsFilters) {
  Open();
  EXPECT_EQ(frame->filterNote->GetLabel(), "Breath: no filter, the output follows the curve at once.");
  MoveSlider(0, hlv::PARAM_ATTACK_FILTER, 127);  // half of 254, on the filters' percent scale
  EXPECT_EQ(frame->filterNote->GetLabel(),
            "Breath: Attack Filter 50% and Decay Filter 0% smooth the output over time, which the curve does not show.");
  MoveSlider(2, hlv::PARAM_DECAY_FILTER, 254);  // not the shown page
  EXPECT_NE(frame->filterNote->GetLabel().Find("Breath: Attack Filter 50%"), wxNOT_FOUND);
  frame->notebook->SetSelection(2);
  EXPECT_EQ(frame->filterNote->GetLabel(),
            "Nod: Attack Filter 0% and Decay Filter 100% smooth the output over time, which the curve does not show.");
  Click(ID_RESET_SENSITIVITY + ID_SLOT_STRIDE * 2);
  EXPECT_EQ(frame->filterNote->GetLabel(), "Nod: no filter, the output follows the curve at once.");
}

// Both axes are numbered on the 0..127 scale, a line every 16, at the
// window's opening size.
TEST_F(LayoutTest, ThePlotsAxesReadZeroTo127) {
  Open();
  hlvtest::PumpEvents(100ms);
  const std::vector<std::string> expected = {"0", "16", "32", "48", "64", "80", "96", "112", "127"};
  std::vector<std::string> xs, ys;
  const wxImage image = frame->plot->GetCachedBitmap().ConvertToImage();
  const int scale = frame->plot->GetImageScale();
  for (const XYPlot::TickLabel& label : frame->plot->GetTickLabels()) {
    (label.xAxis ? xs : ys).push_back(label.text.ToStdString());
    int ink = 0;
    const wxColour ground = wxColour(frame->plot->GetPalette().background.r, frame->plot->GetPalette().background.g,
                                     frame->plot->GetPalette().background.b);
    for (int y = label.box.GetTop() * scale; y <= label.box.GetBottom() * scale; ++y)
      for (int x = label.box.GetLeft() * scale; x <= label.box.GetRight() * scale; ++x)
        ink += wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != ground;
    EXPECT_GT(ink, 3) << label.text << " is not drawn";
  }
  EXPECT_EQ(xs, expected);
  EXPECT_EQ(ys, expected);
}

}  // namespace
}  // namespace uitest
